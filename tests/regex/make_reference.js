#!/usr/bin/env node
// Regenerates data/ecmascript_reference.json: what an ECMAScript engine (node) answers for
// realistic result patterns over realistic replies, and for random patterns from a small grammar.
// The engine test reads the stored answers, so running the tests needs no node.
//   node tests/regex/make_reference.js > tests/regex/data/ecmascript_reference.json
'use strict';

// Fixed seed: the same file every time.
let seed = 20261212;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const chance = (p) => random() < p;

// Like the engine's execute: exec from lastIndex, an empty match steps one unit on.
function run(pattern, flags, global, subject) {
  let re;
  try {
    re = new RegExp(pattern, flags + 'dg');
  } catch (e) {
    return null;
  }
  const matches = [];
  while (re.lastIndex <= subject.length) {
    const m = re.exec(subject);
    if (!m) break;
    const groups = [];
    for (let g = 1; g < m.length; ++g) groups.push(m.indices[g] ? m.indices[g] : null);
    matches.push([m.index, m.index + m[0].length, groups]);
    if (!global) break;
    if (m[0].length === 0) re.lastIndex = m.index + 1;
  }
  return matches;
}

// Replies of the look-up service as the client decodes them, and a long notice.
const field = {
  serial: 'F2LXK0ABHG7F',
  first: '2023-05-01 10:22:31',
  last: '2024-01-15 08:00:00',
  model: 'iPhone 14 Pro 深空黑色',
  number: '+86 138 0013 8000',
  left: '97',
};
const notice = '温馨提示：本查询结果仅供参考，请勿重复提交。\u3000如有疑问请联系客服。\r\n';
const replies = [
  '{"code":0,\r\n"SerialNumber":"' + field.serial + '",\r\n"FirstActivateTime":"' + field.first +
      '",\r\n"LastRestoreTime":"' + field.last + '",\r\n"Model":"' + field.model +
      '",\r\n"FaceTimeNumber":"' + field.number + '",\r\n"Remain":"剩余' + field.left + '次"}',
  '<p>查询成功</p>型号：' + field.model + '<br />\r\n序列号：' + field.serial +
      '<br />\r\n\r\n首次激活：' + field.first + '<br />最后激活：' + field.last +
      '<br />\u3000FaceTime号码：' + field.number + '<br />\r\n剩余次数：' + field.left + '次',
  notice.repeat(300) + '序列号：' + field.serial + '<br />\n首次激活：' + field.first +
      '<br />型号：' + field.model + '<br />剩余次数：' + field.left + '次',
  'Model：IPHONE 14 PRO\nSerial：' + field.serial.toLowerCase() + '\nFaceTime：' + field.number +
      '\n查询失败，余额不足',
];
const realisticPatterns = [
  '"serialnumber":"([^"]*)"[^]*?"firstactivatetime":"([^"]*)"[^]*?"lastrestoretime":"([^"]*)"' +
      '[^]*?"model":"(.*)",$[^]*?"facetimenumber":"([^"]*)"[^]*?剩余(\\d+)次',
  '^(?=[\\s\\S]*?"serialnumber":"([^"]*)")(?=[\\s\\S]*?"firstactivatetime":"([^"]*)")' +
      '(?=[\\s\\S]*?"lastrestoretime":"([^"]*)")(?=[\\s\\S]*?"model":"([^"]*)")' +
      '(?=[\\s\\S]*?"facetimenumber":"([^"]*)")(?=[\\s\\S]*?剩余(\\d+)次)',
  '序列号：(.*?)<br />(?:\\r?\\n?)*首次激活：(.*?)<br />',
  '型号：(.*?)<br />(?:<br />|\\s*)*序列号：(\\w+)',
  '(.|\\n)*?序列号：(\\w+)',
  '(?:.|\\s)*?剩余次数：(\\d+)',
  '(a*)*b',
  '(\\s*)+',
  '(?:<br />|\\s*)*',
  '(?!x)?型号',
  '(?=序)?序列号',
  'FaceTime(?:号码)?：([+-\\d ]+)',
  '[+-\\d ]{6,}',
  '\\101|\\x4|\\u12|\\c1|\\8',
  '(\\d)\\1|\\12',
  'model：(.*)\\n(?:serial：(\\w+))?',
  '^([^：\\n]+)：(.*?)$',
  '(\\u3000|\\s)+',
  '剩余(?:次数)?：?(\\d+)次$',
  '(?:(\\d+)-)+(\\d+)',
];
// Patterns that match empty at every position stay off the long notice: ten thousand empty
// matches would only bloat the file.
const matchEverywhere = ['(\\s*)+', '(?:<br />|\\s*)*'];
const realistic = [];
for (const pattern of realisticPatterns)
  for (let r = 0; r < replies.length; ++r)
    if (r !== 2 || !matchEverywhere.includes(pattern))
    for (const [flags, global] of [['im', true], ['', false], ['m', true]])
      realistic.push({pattern, reply: r, flags, global, result: run(pattern, flags, global, replies[r])});

// Random patterns: a small grammar that reaches every construct of the language, and some
// broken ones.
const letters = ['a', 'b', 'A', 'B', '中', '文', 'ß', 'ſ', 'k', 'K', '\u212a', '\u00e9', '\u00c9',
                 '-', '_', ' ', '1', '0', 'x', '\u3000'];
const escapes = ['\\d', '\\D', '\\s', '\\S', '\\w', '\\W', '\\n', '\\r', '\\t', '\\.', '\\-',
                 '\\101', '\\x4', '\\x41', '\\u12', '\\u4e2d', '\\c1', '\\cA', '\\ca', '\\c', '\\8',
                 '\\0', '\\k', '\\u{2}', '\\/', '\\]', '\\{', '\\^', '\\$'];
const classes = ['[ab]', '[^a]', '[a-c]', '[\\d-x]', '[+-\\d ]', '[\\s]', '[^\\S]', '[\\b]',
                 '[\\w中]', '[^\\w]', '[]', '[^]', '[\\cA\\c1\\c_]', '[\\101-\\132]', '[k]',
                 '[^K]', '[ſ]', '[\\W]', '[A-Z]', '[-a]', '[a-]', '[\\x4-z]', '[\\u00e0-\\u00ff]',
                 '[z-a]', '[\\8\\9]'];
const quantifiers = ['*', '+', '?', '{2}', '{1,}', '{0,2}', '{1,3}', '{,2}', '{2,1}', '{'];
function atom(depth) {
  const r = random();
  if (r < 0.35) return pick(letters);
  if (r < 0.47) return pick(escapes);
  if (r < 0.57) return pick(classes);
  if (r < 0.61) return '.';
  if (r < 0.64) return pick(['^', '$', '\\b', '\\B']);
  if (r < 0.67) return '\\' + pick(['1', '2', '3', '12']);
  if (r < 0.69) return pick(['(', ')', '}', ']', '|', '*']);
  if (depth >= 3) return pick(letters);
  const open = pick(['(', '(', '(?:', '(?=', '(?!']);
  return open + alternatives(depth + 1) + ')';
}
function term(depth) {
  let t = atom(depth);
  // At most two unbounded quantifiers nest, so that the reference engine never runs for long.
  if (chance(0.35)) {
    let q = pick(quantifiers);
    if (depth >= 2 && (q === '*' || q === '+' || q === '{1,}')) q = '?';
    t += q;
    if (chance(0.3)) t += '?';
  }
  return t;
}
function alternatives(depth) {
  const parts = [];
  const count = 1 + Math.floor(random() * (depth === 0 ? 3 : 2));
  for (let i = 0; i < count; ++i) {
    let alt = '';
    const terms = Math.floor(random() * 4);
    for (let t = 0; t < terms; ++t) alt += term(depth);
    parts.push(alt);
  }
  return parts.join('|');
}
const subjectUnits = [...letters, '\n', '\r', '\u2028', '(', ')', '+', '8', 'x4', 'u12', '\\c1',
                      '\x01', '\x04', '<br />'];
function subject() {
  let s = '';
  const length = Math.floor(random() * 14);
  for (let i = 0; i < length; ++i) s += pick(subjectUnits);
  return s;
}
const generated = [];
for (let n = 0; n < 3000; ++n) {
  const pattern = alternatives(0);
  const flags = pick(['', 'i', 'm', 'im']);
  const global = chance(0.7);
  for (let k = 0; k < 2; ++k) {
    const s = subject();
    generated.push({pattern, subject: s, flags, global, result: run(pattern, flags, global, s)});
  }
}

process.stdout.write(JSON.stringify({engine: 'node ' + process.version, replies, realistic, generated}, null, 0) + '\n');
