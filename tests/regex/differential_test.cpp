/*
 * Checks the engine against a reference file of ECMAScript answers by rendering both sides into
 * one text form and comparing the strings. loadReference reads the JSON. units turns JSON strings
 * into UTF-16 code units. The two describe overloads write each result as "[start,end g g ...]"
 * per match, or "rejected" for a refused pattern. expectSameAnswers runs a list of cases through a
 * fresh Engine each. One test draws its subjects from a shared replies array by index, and the
 * other carries each subject inline.
 */
#include "regex/engine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

// The engine against answers an ECMAScript engine gave for the same patterns and subjects
// (make_reference.js writes them): match and group positions, and which patterns are rejected.
namespace ftq::regex {
namespace {

QJsonObject loadReference()
{
    // FTQ_REGEX_REFERENCE must expand to a string literal, since QStringLiteral only takes
    // literals.
    QFile file(QStringLiteral(FTQ_REGEX_REFERENCE));
    // An unreadable file yields an empty object. So does JSON whose top level is not an object.
    // Both tests stop on that through ASSERT_FALSE(isEmpty()).
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::u16string units(const QJsonValue &value)
{
    const QString text = value.toString();
    // QString's code units are copied as they are, so a surrogate pair stays two units and
    // positions count units. A value that is not a string becomes an empty subject.
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

// Example: one match over units 0 to 3, with group 1 at 1-2 and group 2 not taken, renders as
// "[0,3 1-2 -]". Matches follow one another with no separator, and no match at all renders as "".
std::string describe(const std::optional<MatchList> &matches)
{
    if (!matches)
        return "rejected";
    std::string out;
    for (size_t m = 0; m < matches->size(); ++m) {
        const Span whole = matches->whole(m);
        out += "[" + std::to_string(whole.start) + "," + std::to_string(whole.end);
        // Groups are numbered from 1, and groupCount belongs to the whole list, so every match
        // shows the same number of group entries.
        for (int g = 1; g <= matches->groupCount(); ++g) {
            const Span group = matches->group(m, g);
            out += group.taken()
                       ? " " + std::to_string(group.start) + "-" + std::to_string(group.end)
                       : std::string(" -");
        }
        out += "]";
    }
    return out;
}

// A null result means the pattern was rejected. Otherwise each match is [start, end, [groups]],
// with each group null or [start, end]. A missing "result" key is not null, so it renders as "",
// the same as no match.
std::string describe(const QJsonValue &expected)
{
    if (expected.isNull())
        return "rejected";
    std::string out;
    for (const QJsonValue &m : expected.toArray()) {
        const QJsonArray match = m.toArray();
        out += "[" + std::to_string(match[0].toInt()) + "," + std::to_string(match[1].toInt());
        for (const QJsonValue &group : match[2].toArray())
            out += group.isNull() ? std::string(" -")
                                  : " " + std::to_string(group.toArray()[0].toInt()) + "-" +
                                        std::to_string(group.toArray()[1].toInt());
        out += "]";
    }
    return out;
}

// Runs every case of `cases` and reports each disagreement with what was asked.
void expectSameAnswers(const QJsonArray &cases, const QJsonArray &replies)
{
    // Every disagreement is counted, but only the first twenty are printed, so the final EXPECT_EQ
    // still reports the full count.
    int disagreements = 0;
    for (const QJsonValue &value : cases) {
        const QJsonObject c = value.toObject();
        const std::u16string pattern = units(c[QStringLiteral("pattern")]);
        // A case with a "reply" key takes its subject by index from the shared replies. The
        // generated cases get an empty replies array, so they must carry "subject".
        const std::u16string subject = c.contains(QStringLiteral("reply"))
                                           ? units(replies[c[QStringLiteral("reply")].toInt()])
                                           : units(c[QStringLiteral("subject")]);
        const QString flags = c[QStringLiteral("flags")].toString();
        // The first two fields take 'i' and 'm' from the flags string. Global comes from the
        // separate "global" boolean, not from a 'g' flag.
        const Options options{flags.contains(u'i'), flags.contains(u'm'),
                              c[QStringLiteral("global")].toBool()};
        Engine engine;
        const std::string got = describe(engine.execute(pattern, subject, options));
        const std::string expected = describe(c[QStringLiteral("result")]);
        // ++ runs only after a mismatch, because && short-circuits.
        if (got != expected && ++disagreements <= 20)
            ADD_FAILURE() << "pattern " << QString::fromStdU16String(pattern).toStdString()
                          << " flags " << flags.toStdString() << (options.global ? "g" : "")
                          << " subject "
                          << QString::fromStdU16String(subject).left(60).toStdString()
                          << "\n  expected " << expected << "\n  got      " << got;
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(RegexDifferential, realisticResultPatterns_overRealisticReplies)
{
    const QJsonObject reference = loadReference();
    ASSERT_FALSE(reference.isEmpty());
    expectSameAnswers(reference[QStringLiteral("realistic")].toArray(),
                      reference[QStringLiteral("replies")].toArray());
}

TEST(RegexDifferential, randomPatternsOfEveryConstruct)
{
    const QJsonObject reference = loadReference();
    ASSERT_FALSE(reference.isEmpty());
    // Generated cases carry their subjects inline, so no replies are needed.
    expectSameAnswers(reference[QStringLiteral("generated")].toArray(), {});
}

} // namespace
} // namespace ftq::regex
