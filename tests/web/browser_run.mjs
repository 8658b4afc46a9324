#!/usr/bin/env node
// Opens one page in headless Chromium and waits for the app in it to exit:
//   node browser_run.mjs URL [--mobile] [--timeout S] [--screenshot FILE] [--route PREFIX=DIR]...
//                            [--browser PATH] [--user-data-dir DIR] [--chromium-arg ARG]...
//                            [--server-control PROGRAM]
// The page's console is streamed to stdout. The app reports its end by setting
// window.solvaneExitStatus = N (and logging "solvane exited with status N"); this program then
// exits N. Other ends: 124 when the time runs out, 125 when the page throws, crashes, does not
// load, or reports the browser unsupported (window.solvaneUnsupported, a list of what is
// missing), 126 when the browser cannot be found or started, 2 on a bad command line.
// --route PREFIX=DIR answers the page's requests under the URL path PREFIX from the local folder
// DIR (so scenario files reach the page without being part of the site). --mobile emulates a
// phone: 390 × 844 CSS pixels at a device pixel ratio of 3, with touch. The browser is the
// first of --browser, $SOLVANE_CHROMIUM and `chromium` / `chromium-browser` on PATH.
// --server-control PROGRAM gives the page window.solvaneServerControl(verb) ("stop" or "start"):
// it runs PROGRAM VERB (the scenario's `server stop` / `server start`) and resolves to its exit
// status.
// --user-data-dir keeps the profile (storage) in DIR across runs; otherwise each run starts on a
// fresh profile that is removed afterwards.
import { chromium } from "playwright-core";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const EXIT_TIMEOUT = 124;
const EXIT_PAGE_FAILED = 125;
const EXIT_NO_BROWSER = 126;
const EXIT_USAGE = 2;

// A phone of today's common size; the user agent says "Mobile" as phones' browsers do.
const MOBILE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
  userAgent:
    "Mozilla/5.0 (Linux; Android 14; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Mobile Safari/537.36",
};

// Flags for a quiet, reproducible headless run: no GPU, no background traffic to outside hosts.
const CHROMIUM_FLAGS = [
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".txt": "text/plain; charset=utf-8",
  ".scn": "text/plain; charset=utf-8",
};

function usage(message) {
  if (message) console.error(`browser_run: ${message}`);
  console.error(
    "usage: browser_run.mjs URL [--mobile] [--timeout S] [--screenshot FILE] [--route PREFIX=DIR]...\n" +
      "                       [--browser PATH] [--user-data-dir DIR] [--chromium-arg ARG]...\n" +
      "                       [--server-control PROGRAM]",
  );
  process.exit(EXIT_USAGE);
}

function parseArgs(argv) {
  const o = { url: "", mobile: false, timeout: 120, screenshot: "", routes: [], browser: "", userDataDir: "", extra: [],
              serverControl: "" };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) usage(`${a} needs a value`);
      return argv[++i];
    };
    if (a === "--mobile") o.mobile = true;
    else if (a === "--timeout") {
      o.timeout = Number(value());
      if (!(o.timeout > 0)) usage("--timeout needs a positive number of seconds");
    } else if (a === "--screenshot") o.screenshot = value();
    else if (a === "--route") {
      const spec = value();
      const eq = spec.indexOf("=");
      if (eq <= 0 || !spec.startsWith("/")) usage(`--route ${spec}: expected /PREFIX=DIR`);
      const dir = path.resolve(spec.slice(eq + 1));
      if (!fs.existsSync(dir) || !fs.statSync(dir).isDirectory()) usage(`--route ${spec}: ${dir} is not a folder`);
      let prefix = spec.slice(0, eq);
      if (!prefix.endsWith("/")) prefix += "/";
      o.routes.push({ prefix, dir });
    } else if (a === "--browser") o.browser = value();
    else if (a === "--user-data-dir") o.userDataDir = value();
    else if (a === "--chromium-arg") o.extra.push(value());
    else if (a === "--server-control") o.serverControl = path.resolve(value());
    else if (a === "--help" || a === "-h") usage("");
    else if (a.startsWith("--")) usage(`unknown option ${a}`);
    else if (!o.url) o.url = a;
    else usage(`unexpected argument ${a}`);
  }
  if (!o.url) usage("no URL");
  return o;
}

// The browser program: the setting, else the first Chromium on PATH.
function findBrowser(setting) {
  const named = setting || process.env.SOLVANE_CHROMIUM || "";
  if (named) return fs.existsSync(named) ? named : "";
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return "";
}

// The local file a routed request names, or "" when it would leave the folder.
function routedFile(route, pathname) {
  let rest;
  try {
    rest = decodeURIComponent(pathname.slice(route.prefix.length));
  } catch {
    return "";
  }
  if (rest.includes("\0")) return "";
  const file = path.resolve(route.dir, rest);
  return file.startsWith(route.dir + path.sep) ? file : "";
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const executablePath = findBrowser(o.browser);
  if (!executablePath) {
    console.error(
      "browser_run: no Chromium found (install Debian's chromium: scripts/deps.sh; or set --browser / SOLVANE_CHROMIUM)",
    );
    process.exit(EXIT_NO_BROWSER);
  }
  const isRoot = process.getuid?.() === 0;
  const fresh = !o.userDataDir;
  const userDataDir = o.userDataDir || fs.mkdtempSync(path.join(os.tmpdir(), "solvane-browser-"));
  let context;
  try {
    context = await chromium.launchPersistentContext(userDataDir, {
      executablePath,
      headless: true,
      // Chromium refuses to start as root with its sandbox on; everyone else keeps it.
      chromiumSandbox: !isRoot,
      args: [...CHROMIUM_FLAGS, ...(isRoot ? ["--no-sandbox"] : []), ...o.extra],
      ...(o.mobile ? MOBILE : { viewport: { width: 1080, height: 1920 } }),
    });
  } catch (e) {
    console.error(`browser_run: ${executablePath} did not start: ${e.message}`);
    if (fresh) fs.rmSync(userDataDir, { recursive: true, force: true });
    process.exit(EXIT_NO_BROWSER);
  }

  let finish;
  const ended = new Promise((resolve) => (finish = resolve));
  const done = (status, why) => finish({ status, why });

  for (const route of o.routes) {
    await context.route(
      (url) => url.pathname.startsWith(route.prefix),
      async (r) => {
        const file = routedFile(route, new URL(r.request().url()).pathname);
        if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
          await r.fulfill({ status: 404, contentType: "text/plain", body: "not found",
                            headers: { "Cross-Origin-Resource-Policy": "same-origin" } });
          return;
        }
        await r.fulfill({
          status: 200,
          body: fs.readFileSync(file),
          contentType: CONTENT_TYPES[path.extname(file).toLowerCase()] || "application/octet-stream",
          headers: { "Cross-Origin-Resource-Policy": "same-origin", "Cache-Control": "no-cache" },
        });
      },
    );
  }

  if (o.serverControl) {
    await context.exposeFunction("solvaneServerControl", (verb) => {
      if (verb !== "stop" && verb !== "start") return 2;
      const run = spawnSync(o.serverControl, [verb], { stdio: ["ignore", "inherit", "inherit"] });
      process.stdout.write(`server ${verb}: status ${run.status}\n`);
      return run.status ?? 1;
    });
  }

  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (msg) => {
    const text = msg.text();
    const kind = msg.type();
    process.stdout.write(kind === "log" || kind === "info" ? `${text}\n` : `${kind}: ${text}\n`);
    const m = /^solvane exited with status (-?\d+)$/.exec(text);
    if (m) done(Number(m[1]), "exited");
  });
  page.on("pageerror", (e) => {
    process.stdout.write(`page error: ${e.stack || e.message}\n`);
    done(EXIT_PAGE_FAILED, "the page threw");
  });
  page.on("crash", () => done(EXIT_PAGE_FAILED, "the page crashed"));

  const timer = setTimeout(() => done(EXIT_TIMEOUT, `no exit within ${o.timeout} s`), o.timeout * 1000);
  page
    .goto(o.url, { waitUntil: "commit", timeout: o.timeout * 1000 })
    .then((response) => {
      if (response && response.status() >= 400) done(EXIT_PAGE_FAILED, `${o.url} answered ${response.status()}`);
    })
    .catch((e) => done(EXIT_PAGE_FAILED, `${o.url} did not load: ${e.message.split("\n")[0]}`));
  page
    .waitForFunction(
      () =>
        typeof window.solvaneExitStatus === "number" || Array.isArray(window.solvaneUnsupported)
          ? { status: window.solvaneExitStatus, unsupported: window.solvaneUnsupported }
          : null,
      null,
      { timeout: 0, polling: 100 },
    )
    .then((handle) => handle.jsonValue())
    .then(({ status, unsupported }) => {
      if (Array.isArray(unsupported)) {
        done(EXIT_PAGE_FAILED, `the page says this browser lacks: ${unsupported.join("; ")}`);
      } else {
        done(Number.isInteger(status) && status >= 0 && status < 256 ? status : EXIT_PAGE_FAILED, "exited");
      }
    })
    .catch(() => {});

  const { status, why } = await ended;
  clearTimeout(timer);
  if (why !== "exited") console.error(`browser_run: ${why}`);
  if (o.screenshot) {
    try {
      await page.screenshot({ path: o.screenshot });
    } catch (e) {
      console.error(`browser_run: no screenshot: ${e.message.split("\n")[0]}`);
    }
  }
  await context.close().catch(() => {});
  if (fresh) fs.rmSync(userDataDir, { recursive: true, force: true });
  process.exit(status);
}

main().catch((e) => {
  console.error(`browser_run: ${e.stack || e.message}`);
  process.exit(EXIT_PAGE_FAILED);
});
