// The browser build in headless Chromium against the desktop build, on this machine only:
//   the main menu comes up and looks as the desktop draws the same frame, pixel for pixel;
//   a synthesised touch on Play starts a run, also on a phone-sized page in portrait;
//   a blurred page pauses the run;
//   a seeded autoplay prints the desktop's summary for the same seed, field by field;
//   a reload keeps the highscore the run set;
//   a run and its game-over screen look as on the desktop;
//   against `quillmoor-backend --cors` a run posts its score and the leaderboard shows it.
//
//   node web/test/web_test.js --native build/ci/src/app/quillmoor
//        --backend build/ci/backend/quillmoor-backend [--web build/web]
//        [--screenshots docs/screenshots]
// (NODE_PATH must reach Debian's node modules: /usr/share/nodejs.) Exits 1 on any failure.
'use strict';
const {execFileSync, spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {Browser} = require('./cdp');
const {decodePng, comparePictures} = require('./png');

const kWidth = 1920;
const kHeight = 1080;
// The Play button's centre on a 1920x1080 main menu, in page pixels.
const kPlay = {x: 960, y: 514};
const kLeaderboards = {x: 960, y: 806};
const kNameEnter = {x: 1407, y: 903};  // the name entry's Enter key
// Frames of the seeded run (seed 1) at which the pictures are taken: the main menu with its
// panels open, the first run under way, and its game-over screen.
const kMenuFrames = 150;
const kRunFrames = 900;
const kGameOverFrames = 1275;
// Summary fields that tell the machine rather than the game: the process's memory (the page
// has none to read), the heap allocations of the main thread (the platforms' libraries and the
// desktop's local back-end, whose answers its HTTP client reads on the main thread) and the
// back-end (the desktop runs its local one; the page has none and plays offline, so it sends
// nothing and keeps the name it has).
const kMachineFields = new Set(['peakRssKb', 'rssKbByMinute', 'allocationsPerFrame', 'backend',
  'backendState', 'requestsSent', 'requestsFailed', 'requestsTimedOut', 'displayName',
  'generatedName']);

function parseArgs(argv) {
  const o = {web: 'build/web', native: '', backend: '', screenshots: ''};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in o) || argv[i + 1] === undefined) throw new Error('unknown or empty option ' + argv[i]);
    o[key] = argv[i + 1];
  }
  if (!o.native) throw new Error('--native names the desktop build of quillmoor');
  if (!o.backend) throw new Error('--backend names the desktop build of quillmoor-backend');
  return o;
}

// build/web over HTTP on 127.0.0.1, on a port the system picks.
function serve(folder) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.data': 'application/octet-stream', '.png': 'image/png'};
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name));
    if (!file.startsWith(path.resolve(folder)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': 'no-store'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function runNative(native, args, dataDir) {
  fs.rmSync(dataDir, {recursive: true, force: true});
  const out = execFileSync(native, ['--headless', '--window', `${kWidth}x${kHeight}`,
                                    '--data-dir', dataDir, ...args],
                           {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 300000});
  const line = out.split('\n').find((l) => l.startsWith('{'));
  return line ? JSON.parse(line) : null;
}

async function pageSummary(page, query, timeoutMs) {
  await page.goto(`${page.base}/?${query}`);
  const text = await page.waitFor("document.getElementById('summary').textContent",
                                  `the summary of ?${query}`, timeoutMs);
  // The settings' write-back to the browser's storage has ended.
  await page.waitFor('!(Module.qmPersist && Module.qmPersist.running)', 'the storage write-back', 10000);
  return JSON.parse(text.trim().split('\n')[0]);
}

// quillmoor-backend on a free loopback port, answering the page's origin only.
async function startBackend(program, dbFile, origin) {
  const proc = spawn(program, ['--listen', '127.0.0.1:0', '--db', dbFile, '--cors', origin],
                     {stdio: ['ignore', 'pipe', 'ignore']});
  const address = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the back-end printed no address')), 20000);
    proc.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) { clearTimeout(timer); resolve(text.split('\n')[0].trim()); }
    });
    proc.on('exit', (code) => reject(new Error('the back-end exited with ' + code)));
  });
  return {proc, url: 'http://' + address};
}

function differences(web, native) {
  const out = [];
  for (const key of new Set([...Object.keys(web), ...Object.keys(native)])) {
    if (kMachineFields.has(key)) continue;
    const a = JSON.stringify(web[key]), b = JSON.stringify(native[key]);
    if (a !== b) out.push(`${key}: page ${a}, desktop ${b}`);
  }
  return out;
}

// The page's picture of a seeded, clockless run after `frames` frames against the desktop's.
async function comparePicture(page, o, tmp, name, query, nativeArgs, frames) {
  const summary = await pageSummary(page, `${query}&headless=1&frames=${frames}&summary=1`, 120000);
  const shot = await page.screenshot();
  const nativeFile = path.join(tmp, `${name}-native.png`);
  runNative(o.native, [...nativeArgs, '--frames', String(frames), '--screenshot',
                       `${frames}:${nativeFile}`], path.join(tmp, 'native-data'));
  if (o.screenshots) fs.writeFileSync(path.join(o.screenshots, `web-${name}.png`), shot);
  const result = comparePictures(decodePng(shot), decodePng(fs.readFileSync(nativeFile)));
  if (result.differing !== 0) {
    fs.writeFileSync(path.join(tmp, `${name}-web.png`), shot);
    throw new Error(`${name}: ${result.sizes || result.differing + ' pixels differ, the first at ' +
                    JSON.stringify(result.first)} (pictures in ${tmp})`);
  }
  return summary;
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quillmoor-web-test-'));
  const server = await serve(path.resolve(o.web));
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await Browser.launch({width: kWidth, height: kHeight});
  const page = await browser.newPage({width: kWidth, height: kHeight});
  page.base = base;
  const fresh = () => page.send('Storage.clearDataForOrigin', {origin: base, storageTypes: 'all'});
  const cases = [
    ['the main menu comes up and is the desktop picture of the same frame', async () => {
      await fresh();
      const s = await comparePicture(page, o, tmp, 'main-menu', 'scene=MainMenu',
                                     ['--scene', 'MainMenu'], kMenuFrames);
      if (s.scene !== 'MainMenu') throw new Error('the page shows ' + s.scene);
    }],
    ['a touch on Play starts a run', async () => {
      await fresh();
      await page.goto(base + '/?scene=MainMenu');
      const started = Date.now();
      await page.waitFor("window.Module && Module.qmScene === 'MainMenu' && Module.qmFrames > 90",
                         'the main menu', 60000);
      console.log(`  main menu after ${Date.now() - started} ms`);
      await page.tap(kPlay.x, kPlay.y);
      await page.waitFor("Module.qmScene === 'Game'", 'the Game scene after the touch', 20000);
    }],
    ['on a phone in portrait the menu is letterboxed and a touch on Play starts a run', async () => {
      await fresh();
      const phone = {width: 390, height: 844, deviceScaleFactor: 2, mobile: true};
      await page.send('Emulation.setDeviceMetricsOverride', phone);
      try {
        await page.goto(base + '/?scene=MainMenu');
        await page.waitFor("window.Module && Module.qmScene === 'MainMenu' && Module.qmFrames > 90",
                           'the main menu', 60000);
        const size = await page.evaluate('[Module.canvas.width, Module.canvas.height]');
        if (size[0] !== 780 || size[1] !== 1688) throw new Error('the canvas is ' + size.join('x'));
        // The 16:9 menu sits in the middle of the tall screen: Play at the centre, a little up.
        await page.tap(195, 420);
        await page.waitFor("Module.qmScene === 'Game'", 'the Game scene after the touch', 20000);
      } finally {
        await page.send('Emulation.setDeviceMetricsOverride',
                        {width: kWidth, height: kHeight, deviceScaleFactor: 1, mobile: false});
      }
    }],
    ['a hidden or unfocused page pauses the run as a lost focus does', async () => {
      await fresh();
      // The player substitute keeps the run going, in real time (the page's focus counts).
      await page.goto(base + '/?scene=Game&autoplay=1&realtime=1');
      // Past the countdown: the run is under way and its time moves.
      await page.waitFor("window.Module && Module.qmScene === 'Game' && Module.qmGameTime > 5",
                         'the run under way', 60000);
      await page.evaluate("window.dispatchEvent(new Event('blur'))");
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      await sleep(300);  // the pause takes hold at the next frame
      const [time, frames] = await page.evaluate('[Module.qmGameTime, Module.qmFrames]');
      await sleep(700);
      const [timeLater, framesLater] = await page.evaluate('[Module.qmGameTime, Module.qmFrames]');
      if (framesLater <= frames) throw new Error('the page stopped drawing frames');
      if (timeLater !== time)
        throw new Error(`the game time went on from ${time} to ${timeLater} after the blur`);
    }],
    ['a seeded autoplay prints the desktop summary, and a reload keeps its highscore', async () => {
      await fresh();
      const web = await pageSummary(page, 'autoplay=1&seed=1&frames=3600&summary=1', 240000);
      const native = runNative(o.native, ['--autoplay', '--seed', '1', '--frames', '3600',
                                          '--summary', '--scene', 'Game'],
                               path.join(tmp, 'native-data'));
      const diff = differences(web, native);
      if (diff.length) throw new Error('the summaries differ:\n    ' + diff.join('\n    '));
      if (!(web.highscore > 0)) throw new Error('the run set no highscore: ' + web.highscore);
      const again = await pageSummary(page, 'scene=Game&headless=1&frames=2&summary=1', 60000);
      if (again.highscore !== web.highscore)
        throw new Error(`after a reload the highscore is ${again.highscore}, not ${web.highscore}`);
    }],
    ['a run and its game-over screen are the desktop pictures of the same frames', async () => {
      const play = ['--autoplay', '--seed', '1', '--scene', 'Game'];
      await fresh();
      await comparePicture(page, o, tmp, 'run', 'autoplay=1&seed=1', play, kRunFrames);
      await fresh();
      const s = await comparePicture(page, o, tmp, 'game-over', 'autoplay=1&seed=1', play,
                                     kGameOverFrames);
      if (s.gameState !== 'Finished') throw new Error('the run is ' + s.gameState + ', not over');
    }],
    ['against quillmoor-backend --cors a run posts its score and the leaderboard shows it', async () => {
      const backend = await startBackend(o.backend, path.join(tmp, 'backend.db'), base);
      try {
        await fresh();
        const q = `backend=${encodeURIComponent(backend.url)}`;
        const run = await pageSummary(page, `${q}&autoplay=1&seed=1&frames=1400&summary=1`, 120000);
        if (run.backendState !== 'loggedIn' || run.requestsFailed !== 0 || !(run.highscore > 0))
          throw new Error('the run did not play online: ' + JSON.stringify(run));
        // The main menu, in real time, on the same storage; its Leaderboards button touched once
        // the login has had three seconds (a loaded machine answers slowly), the summary printed
        // after 20 s of frames.
        await page.goto(`${base}/?${q}&scene=MainMenu&frames=1200&summary=1`);
        await page.waitFor("window.Module && Module.qmScene === 'MainMenu' && Module.qmGameTime > 3",
                           'the main menu', 60000);
        await page.tap(kLeaderboards.x, kLeaderboards.y);
        // A player still on the generated name is asked for one first: Enter keeps it.
        await page.waitFor('Module.qmGameTime > 4.5', 'the name entry', 20000);
        await page.tap(kNameEnter.x, kNameEnter.y);
        const text = await page.waitFor("document.getElementById('summary').textContent",
                                        'the summary with the leaderboard', 60000);
        const menu = JSON.parse(text.trim().split('\n')[0]);
        if (menu.leaderboard === 'none' || !(menu.leaderboardRows >= 1))
          throw new Error('no leaderboard rows shown: ' + JSON.stringify(menu));
        const posted = await fetch(`${backend.url}/Client/LoginWithCustomID`, {method: 'POST',
          headers: {'Content-Type': 'application/json'},
          body: JSON.stringify({CustomId: 'web-test-reader', CreateAccount: true})}).then((r) => r.json());
        const board = await fetch(`${backend.url}/Client/GetLeaderboard`, {method: 'POST',
          headers: {'Content-Type': 'application/json',
                    'X-Authorization': posted.data.SessionTicket},
          body: JSON.stringify({StatisticName: 'AllTimeLeaderboard', StartPosition: 0,
                                MaxResultsCount: 10})}).then((r) => r.json());
        const values = board.data.Leaderboard.map((row) => row.StatValue);
        if (!values.includes(run.highscore))
          throw new Error(`the board holds ${JSON.stringify(values)}, not the run's ${run.highscore}`);
      } finally {
        backend.proc.kill('SIGTERM');
      }
    }],
  ];
  let failed = 0;
  for (const [name, run] of cases) {
    const started = Date.now();
    try {
      await run();
      console.log(`PASS ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${name}\n  ${e.message}`);
    }
  }
  await browser.close();
  server.close();
  if (!failed) fs.rmSync(tmp, {recursive: true, force: true});
  console.log(failed ? `web test: ${failed} of ${cases.length} failed` : `web test: all ${cases.length} passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error('web test: ' + (e.stack || e)); process.exit(1); });
