#!/usr/bin/env node
// node's in-process time for what regex_bench's query does: a new RegExp, every match collected,
// six group texts read. The same replies and patterns as replies.h. Prints median and spread of
// ten runs per case. (V8 caches compiled patterns by text, so its create is nearly free here.)
//   node bench/regex/node_reference.js
'use strict';

function gbkLength(text) {
  let n = 0;
  for (const c of text) n += c.charCodeAt(0) < 0x80 ? 1 : 2;
  return n;
}

function replyOfSize(size, chinese) {
  const filler = chinese ? '"notice":"查询成功 lookup ok 请勿重复",\r\n'
                         : '"notice":"query succeeded lookup ok do not repeat",\r\n';
  const fields = '"SerialNumber":"F2LXK0ABHG7F",\r\n"FirstActivateTime":"2023-05-01 10:22:31",\r\n' +
      '"LastRestoreTime":"2024-01-15 08:00:00",\r\n"Model":"iPhone 14 Pro 深空黑色",\r\n' +
      '"FaceTimeNumber":"+86 138 0013 8000",\r\n"Remain":"剩余97次"}';
  const parts = ['{"code":0,\r\n'];
  let length = gbkLength(parts[0]);
  const fillerLength = gbkLength(filler);
  const fieldsLength = gbkLength(fields);
  while (length + fillerLength + fieldsLength <= size) {
    parts.push(filler);
    length += fillerLength;
  }
  parts.push(fields);
  return parts.join('');
}

const lazy = '"serialnumber":"([^"]*)"[^]*?"firstactivatetime":"([^"]*)"[^]*?' +
    '"lastrestoretime":"([^"]*)"[^]*?"model":"(.*)",$[^]*?' +
    '"facetimenumber":"([^"]*)"[^]*?剩余(\\d+)次';
const lookahead = '^(?=[\\s\\S]*?"serialnumber":"([^"]*)")' +
    '(?=[\\s\\S]*?"firstactivatetime":"([^"]*)")' +
    '(?=[\\s\\S]*?"lastrestoretime":"([^"]*)")' +
    '(?=[\\s\\S]*?"model":"([^"]*)")' +
    '(?=[\\s\\S]*?"facetimenumber":"([^"]*)")' +
    '(?=[\\s\\S]*?剩余(\\d+)次)';

function query(pattern, reply) {
  const re = new RegExp(pattern, 'igm');
  const matches = [];
  let m;
  while ((m = re.exec(reply)) !== null) {
    matches.push(m);
    if (m[0].length === 0) re.lastIndex = m.index + 1;
  }
  const out = [];
  for (const g of [4, 1, 2, 3, 5, 6]) out.push(matches.length ? matches[0][g] : '');
  return out;
}

const cases = [
  ['2 KB Chinese, lazy groups', 2048, lazy, true],
  ['2 KB Chinese, lookaheads', 2048, lookahead, true],
  ['2 KB ASCII, lazy groups', 2048, lazy, false],
  ['64 KB Chinese, lazy groups', 64 << 10, lazy, true],
  ['2 MB Chinese, lazy groups', 2 << 20, lazy, true],
];
for (const [name, size, pattern, chinese] of cases) {
  const reply = replyOfSize(size, chinese);
  if (query(pattern, reply)[5] !== '97') throw new Error('report not filled: ' + name);
  let iterations = 1;
  for (;;) {  // enough iterations for 50 ms
    const start = process.hrtime.bigint();
    for (let i = 0; i < iterations; ++i) query(pattern, reply);
    if (Number(process.hrtime.bigint() - start) > 5e7) break;
    iterations *= 2;
  }
  const runs = [];
  for (let r = 0; r < 10; ++r) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < iterations; ++i) query(pattern, reply);
    runs.push(Number(process.hrtime.bigint() - start) / iterations / 1e3);
  }
  runs.sort((a, b) => a - b);
  console.log(`${name}: median ${runs[5].toFixed(2)} us, range ${runs[0].toFixed(2)}-${runs[9].toFixed(2)} us`);
}
