// Figures of the browser build for notes: the time from navigation to the first main-menu frame
// (three loads on fresh storage) and the wall time per frame of a seeded, clockless autoplay run
// of the Game scene (frames 600 to 3000), at the page size given.
//   NODE_PATH=/usr/share/nodejs node web/test/measure.js build/web [WIDTH HEIGHT]
// Not a test: it asserts nothing and its figures depend on the machine's load.
'use strict';
const {Browser} = require('./cdp');
const http = require('http'), fs = require('fs'), path = require('path');
(async () => {
  const folder = process.argv[2];
  const w = Number(process.argv[3] || 1920), h = Number(process.argv[4] || 1080);
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname;
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    const types = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html'};
    if (!fs.existsSync(file)) { res.writeHead(404); return res.end(); }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}`;
  const b = await Browser.launch({width: w, height: h});
  const p = await b.newPage({width: w, height: h});
  for (let i = 0; i < 3; ++i) {
    await p.send('Storage.clearDataForOrigin', {origin: base, storageTypes: 'all'});
    const t0 = Date.now();
    await p.goto(base + '/?scene=MainMenu');
    await p.waitFor("window.Module && Module.qmScene === 'MainMenu' && Module.qmFrames >= 1", 'menu', 60000);
    console.log('time to the first main-menu frame (ms):', Date.now() - t0);
  }
  await p.goto(base + '/?autoplay=1&seed=1&frames=3600&summary=1');
  await p.waitFor('window.Module && Module.qmFrames >= 600', 'frame 600', 60000);
  const t1 = await p.evaluate('[performance.now(), Module.qmFrames]');
  await p.waitFor('window.Module && Module.qmFrames >= 3000', 'frame 3000', 120000);
  const t2 = await p.evaluate('[performance.now(), Module.qmFrames]');
  console.log(`page ${w}x${h}: ms per Game frame (autoplay, no clock, frames ${t1[1]}..${t2[1]}):`, ((t2[0] - t1[0]) / (t2[1] - t1[1])).toFixed(3));
  await b.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
