// The program holds web access on its main thread for its whole run; so do the tests, so that no
// transfer a test left behind is still running while the process tears down.
#include "web/web_access.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class WebAccessEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_web.emplace(); }
    void TearDown() override { m_web.reset(); }

private:
    std::optional<ftq::WebAccess> m_web;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new WebAccessEnvironment);

} // namespace
