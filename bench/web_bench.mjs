// The browser build measured in Debian's headless chromium (SwiftShader, no GPU) at a phone's
// viewport (412 x 915 at pixel ratio 2.625): the share of frames over 16.7 ms and their p99 with
// the automatic render scale, on 4 and on 2 cores; the wasm's and the data's sizes, raw and
// compressed; bytes and time before the first frame on loopback and at 10 Mbit/s. Each figure is
// printed against its aim as a ratio (under 1: within it). Served by a real zelmor-board.
//   node bench/web_bench.mjs SITE_DIR ZELMOR_BOARD [SECONDS]
// (playwright-core from tests/web/node_modules: run `npm ci` there first)
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import zlib from "node:zlib";
import { createRequire } from "node:module";

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, "../tests/web/package.json"));
const { chromium } = require("playwright-core");
const [site, boardBin, secondsArg] = process.argv.slice(2);
const seconds = +(secondsArg || 60);
if (!site || !boardBin) {
  console.error("usage: node bench/web_bench.mjs SITE_DIR ZELMOR_BOARD [SECONDS]");
  process.exit(2);
}
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "zelmor-web-bench-"));
const ratio = (v, aim) => (v / aim).toFixed(2);

function sizes(name) {
  const raw = fs.readFileSync(path.join(site, name));
  return { raw: raw.length, gzip: zlib.gzipSync(raw, { level: 9 }).length,
           brotli: zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length };
}

async function startBoard() {
  const child = spawn(boardBin, ["--port", "0", "--db", path.join(tmp, "b.sqlite"), "--web", site], { stdio: ["ignore", "pipe", "ignore"] });
  const port = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).on("line", (l) => {
      const m = /^listening on 127\.0\.0\.1:(\d+)/.exec(l);
      if (m) resolve(+m[1]);
    });
    child.on("exit", (c) => reject(new Error("zelmor-board exited " + c)));
  });
  return { child, origin: "http://127.0.0.1:" + port };
}

// chromium on the first `cores` processors only.
function launcher(cores) {
  const file = path.join(tmp, "chromium-" + cores);
  fs.writeFileSync(file, `#!/bin/sh\nexec taskset -c 0-${cores - 1} /usr/bin/chromium "$@"\n`, { mode: 0o755 });
  return file;
}

async function phone(browser) {
  const context = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true });
  return { context, page: await context.newPage() };
}

async function firstFrame(browser, origin, throttle) {
  const { context, page } = await phone(browser);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  if (throttle)
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 20, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 });
  await page.goto(origin + "/");
  await page.waitForFunction(() => window.zelmorFirstFrameMs !== undefined, null, { timeout: 120000 });
  const r = await page.evaluate(() => ({
    ms: window.zelmorFirstFrameMs,
    bytes: performance.getEntriesByType("resource").filter((e) => e.responseEnd <= window.zelmorFirstFrameMs)
      .reduce((n, e) => n + e.transferSize, 0) + (performance.getEntriesByType("navigation")[0] || {}).transferSize,
  }));
  await context.close();
  return r;
}

// A launch's frames; with `launches` 2 the same browser profile is launched again, so the second
// starts from what the first kept (its render scale among the saves): the figures are the second's.
async function frames(browser, origin, launches = 1) {
  const { context } = await phone(browser);
  let r;
  for (let i = 0; i < launches; ++i) r = await oneLaunch(context, origin);
  await context.close();
  return r;
}

async function oneLaunch(context, origin) {
  const page = await context.newPage();
  const args = ["--frame-stats", "/tmp/frames.txt", "--quit-after", String(seconds * 60), "--", "auto"];
  await page.goto(origin + "/?" + args.map((a) => "arg=" + encodeURIComponent(a)).join("&"));
  await page.waitForFunction(() => window.zelmorExit !== undefined, null, { timeout: (seconds + 120) * 1000 });
  const text = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile("/tmp/frames.txt")));
  await page.close();
  // Past the start-up's seconds (its bakes behind the cover are no measure of the ride).
  const rows = text.trim().split("\n").map((l) => Object.fromEntries(l.split(" ").map((kv) => kv.split("=")).map(([k, v]) => [k, +v])))
    .filter((r) => r.t > 3);
  const all = rows.reduce((n, r) => n + r.fps, 0), over = rows.reduce((n, r) => n + r.over, 0);
  const p99s = rows.map((r) => r.p99).sort((a, b) => a - b);
  return { seconds: rows.length, over: all ? over / all : 0, p99: p99s[Math.floor(p99s.length / 2)] || 0,
           worstP99: p99s[p99s.length - 1] || 0, scale: rows.length ? rows[rows.length - 1].scale : 0 };
}

const board = await startBoard();
try {
  const wasm = sizes("zelmor.wasm"), data = sizes("zelmor.data"), js = sizes("zelmor.js");
  console.log(`wasm: ${wasm.raw} B raw, ${wasm.gzip} B gzip, ${wasm.brotli} B brotli; against 1.5 MB compressed: ${ratio(Math.min(wasm.gzip, wasm.brotli), 1.5e6)}`);
  console.log(`data: ${data.raw} B raw, ${data.gzip} B gzip, ${data.brotli} B brotli; js: ${js.gzip} B gzip`);
  const before = Math.min(wasm.gzip, wasm.brotli) + Math.min(data.gzip, data.brotli) + js.gzip;
  console.log(`compressed before the first frame (wasm + data + js): ${before} B; against 5 MB: ${ratio(before, 5e6)}`);
  const browser = await chromium.launch({ executablePath: launcher(4), args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
  for (const [name, throttle, aim] of [["loopback", false, 2000], ["10 Mbit/s", true, 6000]]) {
    const f = await firstFrame(browser, board.origin, throttle);
    console.log(`first frame, ${name}: ${f.ms.toFixed(0)} ms, ${f.bytes} B transferred; against ${aim} ms: ${ratio(f.ms, aim)}`);
  }
  await browser.close();
  let b2;
  for (const cores of [4, 2]) {
    const b = await chromium.launch({ executablePath: launcher(cores), args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] });
    const f = await frames(b, board.origin);
    await b.close();
    console.log(`${cores} cores, ${f.seconds} s of riding: ${(100 * f.over).toFixed(2)} % of frames over 16.7 ms` +
      (cores === 4 ? ` (against 1 %: ${ratio(f.over, 0.01)})` : "") +
      `, p99 ${f.p99.toFixed(1)} ms (worst second ${f.worstP99.toFixed(1)} ms), render scale at the end ${f.scale}`);
    if (cores === 4) {
      const again = await frames(b2 = await chromium.launch({ executablePath: launcher(cores), args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] }), board.origin, 2);
      await b2.close();
      console.log(`${cores} cores, the next launch, ${again.seconds} s of riding: ${(100 * again.over).toFixed(2)} % of frames over 16.7 ms` +
        ` (against 1 %: ${ratio(again.over, 0.01)}), p99 ${again.p99.toFixed(1)} ms, render scale at the end ${again.scale}`);
    }
  }
} finally {
  board.child.kill("SIGTERM");
  fs.rmSync(tmp, { recursive: true, force: true });
}
