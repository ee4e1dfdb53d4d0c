// The game in a phone's browser: Debian's chromium, headless, at a phone's viewport with touch,
// against a real zelmor-board on a free port serving the real web build. One visit after another,
// as a player's: the first launch, a claimed name and a run ranked by the board's replay of it, a
// reload, offline, and a recording that replays natively. Run by ctest (see CMakeLists.txt) with ZELMOR_WEB_SITE,
// ZELMOR_BOARD_BIN and ZELMOR_BIN set.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { chromium } from "playwright-core";

const SITE = process.env.ZELMOR_WEB_SITE;
const BOARD = process.env.ZELMOR_BOARD_BIN;
const GAME = process.env.ZELMOR_BIN;
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const NAME = "WEBTEST";

// The 1080 x 1920 view is letterboxed into the viewport: view points to page points.
const VIEW_W = 412, VIEW_H = 915;
const S = Math.min(VIEW_W / 1080, VIEW_H / 1920);
const OX = (VIEW_W - 1080 * S) / 2, OY = (VIEW_H - 1920 * S) / 2;
const at = (vx, vy) => ({ x: OX + vx * S, y: OY + vy * S });

let tmp, board, origin, browser, context, page, cdp;

async function startBoard() {
  // The public board as it is run: it ranks a run only after the native game replays it.
  const child = spawn(BOARD, ["--port", "0", "--db", path.join(tmp, "board.sqlite"), "--web", SITE, "--rate-limit", "0",
    "--verifier", GAME], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.log = "";
  child.stderr.on("data", (d) => {
    child.log += d;
    if (process.env.ZELMOR_BOARD_LOG) fs.appendFileSync(process.env.ZELMOR_BOARD_LOG, d);
  });
  const lines = readline.createInterface({ input: child.stdout });
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("zelmor-board did not start")), 20000);
    lines.on("line", (line) => {
      const m = /^listening on 127\.0\.0\.1:(\d+)/.exec(line);
      if (m) { clearTimeout(timer); resolve(+m[1]); }
    });
    child.on("exit", (code) => reject(new Error("zelmor-board exited " + code)));
  });
  return { child, port };
}

async function openPage(query = "") {
  const p = await context.newPage();
  p.on("pageerror", (e) => console.log("page error:", e.message));
  await p.goto(origin + "/" + query);
  return p;
}

// The game's once-a-second line, parsed: state (0 film, 1 menu, 2 riding, 3 paused, 4 over), lane.
async function lines(p, prefix) {
  return p.evaluate((pre) => (window.zelmorLog || []).filter((l) => l.startsWith(pre)), prefix);
}
async function lastState(p) {
  const all = await lines(p, "FPS ");
  const l = all[all.length - 1];
  if (!l) return null;
  return { state: +/stato=(\d+)/.exec(l)[1], lane: +/corsia=(\d+)/.exec(l)[1], metres: +/ m=(\d+)/.exec(l)[1] };
}
async function waitFor(p, what, timeoutMs, check) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await lastState(p);
    if (s && check(s)) return s;
    if (Date.now() > end) assert.fail(what + " (last: " + JSON.stringify(s) + ")");
    await p.waitForTimeout(250);
  }
}

// A tab hidden (another app, the phone locked) or shown again, as the page sees it.
async function setHidden(p, hidden) {
  await p.evaluate((h) => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// Space until a run is under way: past the film, then the run's start.
async function startRunWithKeys(p) {
  const end = Date.now() + 30000;
  while ((await lastState(p)).state !== 2) {
    assert.ok(Date.now() < end, "no run started");
    await p.keyboard.press("Space");
    await p.waitForTimeout(500);
  }
}

// The scores the board has taken so far.
const boardScores = () => (board.child.log.match(/POST \/score 200/g) || []).length;

// A score sent after `before` scores, and ranked: neither the board nor the game says otherwise.
async function expectRanked(p, before) {
  const sent = Date.now() + 30000;
  while (boardScores() === before) {
    assert.ok(Date.now() < sent, "no score was sent: " + (await lines(p, "BOARD")).join("\n"));
    await p.waitForTimeout(300);
  }
  assert.doesNotMatch(board.child.log, /refused a score/);
  assert.deepEqual(await lines(p, "BOARD corsa non classificata"), []);
}

async function touch(type, points) {
  await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
}
async function swipe(dx, vy = 1200) {
  const a = at(540, vy);
  await touch("touchStart", [{ x: a.x, y: a.y, id: 1 }]);
  for (let i = 1; i <= 6; i++) {
    await touch("touchMove", [{ x: a.x + (dx * S * i) / 6, y: a.y, id: 1 }]);
    await page.waitForTimeout(16);
  }
  await touch("touchEnd", []);
  await page.waitForTimeout(350);
}
async function tap(vx, vy) {
  const a = at(vx, vy);
  await touch("touchStart", [{ x: a.x, y: a.y, id: 2 }]);
  await page.waitForTimeout(50);
  await touch("touchEnd", []);
  await page.waitForTimeout(350);
}

// The share of the page's pixels that are not near black: a drawn frame has plenty. Read from a
// screenshot (the canvas's own buffer is cleared once a frame is shown).
async function litShare(p) {
  const png = (await p.screenshot()).toString("base64");
  return p.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const bmp = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const o = new OffscreenCanvas(bmp.width, bmp.height);
    const g = o.getContext("2d");
    g.drawImage(bmp, 0, 0);
    const d = g.getImageData(0, 0, o.width, o.height).data;
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 60) lit++;
    return lit / (d.length / 4);
  }, png);
}
async function picture() {
  return page.screenshot();
}
async function savedSettings(p) {
  return p.evaluate(() => {
    try { return new TextDecoder().decode(Module.FS.readFile("/data/zelmor/zelmor.cfg")); } catch (e) { return ""; }
  });
}

before(async () => {
  for (const [name, v] of Object.entries({ ZELMOR_WEB_SITE: SITE, ZELMOR_BOARD_BIN: BOARD, ZELMOR_BIN: GAME }))
    assert.ok(v && fs.existsSync(v), name + " must name the web build, zelmor-board and zelmor");
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "zelmor-web-"));
  board = await startBoard();
  origin = "http://127.0.0.1:" + board.port;
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required"],
  });
  context = await browser.newContext({ viewport: { width: VIEW_W, height: VIEW_H }, hasTouch: true, isMobile: true });
});

after(async () => {
  if (browser) await browser.close();
  if (board) board.child.kill("SIGTERM");
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

test("the first launch draws the film, then the guide takes swipes", async () => {
  page = await openPage();
  cdp = await context.newCDPSession(page);
  const film = await waitFor(page, "the film did not start", 30000, () => true);
  assert.equal(film.state, 0, "a first launch opens on the film");
  await page.waitForTimeout(1000);
  assert.ok((await litShare(page)) > 0.05, "the canvas shows the film's pictures, not a blank");
  await waitFor(page, "the film did not end", 20000, (s) => s.state === 1);
  await page.waitForTimeout(800);
  // Each swipe turns a page of the guide: the picture changes.
  for (let i = 0; i < 4; i++) {
    const before = await picture();
    await swipe(-320);
    await page.waitForTimeout(300);
    assert.notDeepEqual(await picture(), before, "swipe " + (i + 1) + " turned no page");
  }
  await swipe(-320);
  await tap(540, 1200); // the last page's tap closes the guide
  await page.waitForTimeout(800);
  assert.ok((await litShare(page)) > 0.05, "the menu is drawn");
});

test("a name is claimed from the name entry", async () => {
  await tap(540, 1315); // the menu's band that opens the name entry
  await page.waitForTimeout(500);
  await page.keyboard.type(NAME.toLowerCase());
  await page.keyboard.press("Enter");
  const end = Date.now() + 15000;
  while (!(await savedSettings(page)).includes(NAME)) {
    assert.ok(Date.now() < end, "the claimed name was not saved");
    await page.waitForTimeout(250);
  }
});

test("a run starts with a tap, changes lanes with swipes, and its score reaches the board", async () => {
  await page.keyboard.press("Escape"); // the entry is closed by its OK already; this is harmless
  await page.waitForTimeout(300);
  await tap(540, 700);
  const riding = await waitFor(page, "no run started", 5000, (s) => s.state === 2);
  await swipe(riding.lane > 0 ? -320 : 320);
  await page.waitForTimeout(1300);
  const moved = await lastState(page);
  assert.notEqual(moved.lane, riding.lane, "the swipe changed no lane");
  // A tab hidden (another app, the phone locked) pauses the run; Escape resumes it.
  await setHidden(page, true);
  await waitFor(page, "a hidden tab did not pause the run", 5000, (s) => s.state === 3);
  await setHidden(page, false);
  await page.keyboard.press("Escape");
  await waitFor(page, "the run did not resume", 5000, (s) => s.state === 2);
  // Left to itself the rider crashes soon enough; the score goes to the board with its run, which
  // the board replays natively before it ranks it.
  await waitFor(page, "the run did not end", 120000, (s) => s.state === 4);
  const end = Date.now() + 30000;
  let row;
  for (;;) {
    const top = await (await fetch(origin + "/top?game=zelmor&limit=100")).json();
    row = (top.top || []).find((r) => r.name === NAME);
    if (row) break;
    const refused = await lines(page, "BOARD corsa non classificata");
    assert.ok(Date.now() < end && !refused.length, "the run is not on the board: " + JSON.stringify(top) + " " + refused);
    await new Promise((r) => setTimeout(r, 300));
  }
  // It stands with the score the run's recording replays to here.
  const bytes = await page.evaluate(() => Array.from(Module.FS.readFile("/data/zelmor/ranked-run.zrp")));
  const file = path.join(tmp, "ranked-run.zrp");
  fs.writeFileSync(file, Buffer.from(bytes));
  const verify = spawnSync(GAME, ["--verify", file], { encoding: "utf8", timeout: 120000 });
  const verdict = /^verified score=(\d+)/m.exec(verify.stdout);
  assert.ok(verdict, "the run does not replay natively: " + verify.stdout + verify.stderr);
  assert.ok(+verdict[1] > 0);
  assert.equal(row.score, +verdict[1], "the board ranks another score than the replay's");
});

test("on a display faster than 250 Hz a run is ranked all the same", async () => {
  // Animation frames every 2.8 ms: the game joins them into frames a real run may have.
  const p = await context.newPage();
  p.on("pageerror", (e) => console.log("page error:", e.message));
  await p.addInitScript(() => {
    const channel = new MessageChannel();
    let waiting = [], last = 0;
    channel.port1.onmessage = () => {
      const t = performance.now();
      if (t - last < 2.8) return channel.port2.postMessage(0);
      last = t;
      const due = waiting;
      waiting = [];
      for (const f of due) f(t);
    };
    window.requestAnimationFrame = (f) => {
      waiting.push(f);
      if (waiting.length === 1) channel.port2.postMessage(0);
      return waiting.length;
    };
  });
  await p.goto(origin + "/");
  const before = boardScores();
  await waitFor(p, "the game did not start", 30000, () => true);
  await startRunWithKeys(p);
  await waitFor(p, "the run did not end", 120000, (s) => s.state === 4);
  await expectRanked(p, before);
  await p.close();
});

test("a run paused in a hidden tab for longer than a ticket's lead is ranked all the same", async () => {
  // A hidden tab gets no animation frames at all (held here, as a locked phone's are): the time
  // it was away comes back as paused frames once it shows, so the run's recording covers the time
  // from its ticket to its score, which the board asks of a run (120 s of slack).
  const p = await context.newPage();
  p.on("pageerror", (e) => console.log("page error:", e.message));
  await p.addInitScript(() => {
    const own = window.requestAnimationFrame.bind(window);
    let held = [];
    window.zelmorHoldFrames = (hold) => {
      window.zelmorFramesHeld = hold;
      if (!hold) for (const f of held.splice(0)) own(f);
    };
    window.requestAnimationFrame = (f) => (window.zelmorFramesHeld ? held.push(f) : own(f));
  });
  await p.goto(origin + "/");
  const before = boardScores();
  await waitFor(p, "the game did not start", 30000, () => true);
  await startRunWithKeys(p);
  await setHidden(p, true);
  await waitFor(p, "a hidden tab did not pause the run", 5000, (s) => s.state === 3);
  const hiddenSeconds = 125;
  await p.evaluate(() => window.zelmorHoldFrames(true));
  await p.waitForTimeout(hiddenSeconds * 1000);
  await setHidden(p, false);
  await p.evaluate(() => window.zelmorHoldFrames(false));
  await p.keyboard.press("Escape");
  await waitFor(p, "the run did not resume", 10000, (s) => s.state === 2);
  await waitFor(p, "the run did not end", 120000, (s) => s.state === 4);
  await expectRanked(p, before);
  // The recording holds the hidden time as frames, and replays natively.
  const bytes = await p.evaluate(() => Array.from(Module.FS.readFile("/data/zelmor/ranked-run.zrp")));
  const file = path.join(tmp, "hidden-run.zrp");
  fs.writeFileSync(file, Buffer.from(bytes));
  const verify = spawnSync(GAME, ["--verify", file], { encoding: "utf8", timeout: 120000 });
  const verdict = /^verified score=\d+ .*time=([\d.]+)/m.exec(verify.stdout);
  assert.ok(verdict, "the run does not replay natively: " + verify.stdout + verify.stderr);
  assert.ok(+verdict[1] >= hiddenSeconds, "the hidden time is not in the recording: " + verify.stdout);
  await p.close();
});

test("after a reload the settings are still there", async () => {
  const before = await savedSettings(page);
  assert.match(before, /introSeen\s*=\s*true/);
  await page.reload();
  await waitFor(page, "the game did not start again", 30000, () => true);
  const after = await savedSettings(page);
  assert.match(after, /introSeen\s*=\s*true/);
  assert.ok(after.includes(NAME), "the name is gone");
  assert.match(after, /best\w*\s*=\s*[1-9]/, "the best score is gone");
});

test("a tab closed while the settings are being stored keeps a whole file", async () => {
  // As the game writes it: a temporary file renamed over the old one, then the folder stored.
  const old = await savedSettings(page);
  const fresh = "[stats]\nbest = 1\n# " + "x".repeat(1 << 20) + "\n";
  await page.evaluate((text) => {
    Module.FS.writeFile("/data/zelmor/zelmor.cfg.tmp.closing", text);
    Module.FS.rename("/data/zelmor/zelmor.cfg.tmp.closing", "/data/zelmor/zelmor.cfg");
    Module.persistUserData();
  }, fresh);
  await page.close({ runBeforeUnload: false }); // at once, the store of a megabyte under way
  // What the browser kept, read straight from IndexedDB by a page of the same origin where the
  // game does not run (the game would write its own settings on starting).
  const probe = await context.newPage();
  await probe.goto(origin + "/manifest.webmanifest");
  const stored = await probe.evaluate(({ oldText, freshText }) => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const store = open.result.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA");
      const key = "/data/zelmor/zelmor.cfg";
      const get = store.get(key);
      get.onsuccess = () => {
        const text = new TextDecoder().decode(get.result.contents);
        // The old settings go back, for what follows.
        if (text === freshText) store.put({ ...get.result, contents: new TextEncoder().encode(oldText) }, key);
        resolve(text);
      };
      get.onerror = () => reject(get.error);
    };
  }), { oldText: old, freshText: fresh });
  await probe.close();
  assert.ok(stored === old || stored === fresh, "a part-stored file was kept: " + stored.length + " bytes");
  page = await openPage();
  cdp = await context.newCDPSession(page);
  await waitFor(page, "the game did not start again", 30000, () => true);
});

test("offline after the first visit, the game starts", async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  try {
    await page.reload();
    await waitFor(page, "the game did not start offline", 30000, () => true);
    assert.ok((await litShare(page)) > 0.05, "nothing drawn offline");
    // The files the page fetches after the first frame come from the offline copy too.
    await page.waitForFunction(() => window.zelmorLateFiles === true, null, { timeout: 30000 });
    const late = await page.evaluate(async () => {
      const list = await (await fetch("late-files.json")).json();
      return list.filter((f) => !Module.FS.analyzePath("/" + f).exists);
    });
    assert.deepEqual(late, [], "fetched after the first frame, not there offline");
  } finally {
    await context.setOffline(false);
  }
});

test("a recording made in the browser replays natively to the same state", async () => {
  const rec = await openPage("?arg=--seed&arg=5&arg=--quit-after&arg=1500&arg=--record&arg=/tmp/run.zrec&arg=--&arg=auto");
  await rec.waitForFunction(() => window.zelmorExit !== undefined, null, { timeout: 120000 });
  const bytes = await rec.evaluate(() => Array.from(Module.FS.readFile("/tmp/run.zrec")));
  const file = path.join(tmp, "browser.zrec");
  fs.writeFileSync(file, Buffer.from(bytes));
  const replay = spawnSync(GAME, ["--replay", file, "--headless"], {
    encoding: "utf8",
    timeout: 120000,
  });
  assert.equal(replay.status, 0, replay.stderr);
  assert.match(replay.stderr + replay.stdout, /the same state as the recording to the end/);
  await rec.close();
});

test("a recording made natively replays in the browser to the same state", async () => {
  const file = path.join(tmp, "native.zrec");
  const made = spawnSync(GAME, ["--headless", "--fixed-fps", "60", "--seed", "9", "--quit-after", "1500", "--record", file,
    "--user-data", path.join(tmp, "native-data"), "--", "auto"], { encoding: "utf8", timeout: 120000 });
  assert.equal(made.status, 0, made.stderr);
  const p = await openPage();
  await waitFor(p, "the game did not start", 30000, () => true);
  const bytes = Array.from(fs.readFileSync(file));
  await p.evaluate((b) => new Promise((resolve) => {
    Module.FS.writeFile("/data/native.zrec", Uint8Array.from(b));
    Module.onSaved = resolve;
    Module.persistUserData();
  }), bytes);
  await p.close();
  const rep = await openPage("?arg=--replay&arg=/data/native.zrec&arg=--headless");
  await rep.waitForFunction(() => window.zelmorExit !== undefined, null, { timeout: 120000 });
  const log = (await rep.evaluate(() => window.zelmorLog)).join("\n");
  assert.equal(await rep.evaluate(() => window.zelmorExit), 0, log.slice(-2000));
  assert.match(log, /the same state as the recording to the end/);
  await rep.close();
});
