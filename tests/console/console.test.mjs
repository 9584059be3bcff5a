// The operator's console in a real browser: Debian's chromium, headless, driven by
// puppeteer-core against a real eggidle-server whose applications come from real client requests.
//
//   node console.test.mjs SERVER_BINARY SCREENSHOT_DIR
//
// Screenshots of every page are written to SCREENSHOT_DIR for a person to look at.
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";
import puppeteer from "puppeteer-core";
import { CashClient } from "./cash.mjs";

const [serverBin, shotDir] = process.argv.slice(2);
if (!serverBin || !shotDir) {
  console.error("usage: node console.test.mjs SERVER_BINARY SCREENSHOT_DIR");
  process.exit(2);
}
mkdirSync(shotDir, { recursive: true });

const keys = { key: "0123456789abcdef", iv: "fedcba9876543210", salt: "saltsaltsalt" };
const PASSWORD = "correct horse battery";
const START_COUPONS = 250000;

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  throw new Error("no chromium on PATH (set CHROMIUM to its path)");
}

/** Starts the server; resolves to its game and console base addresses once it listens. */
function startServer(dir) {
  const settings = join(dir, "settings.json");
  writeFileSync(settings, JSON.stringify({ cash: keys, localServer: { startCoupons: START_COUPONS, startDiamonds: 500 } }));
  const child = spawn(serverBin, ["--port", "0", "--db", join(dir, "server.db"), "--settings", settings, "--console", "0"],
    { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`server did not start: ${out}`)), 30000);
    child.on("exit", (code) => reject(new Error(`server exited with ${code}: ${out}`)));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const game = out.match(/listening on (http:\/\/\S+)/);
      const console_ = out.match(/console\s+(http:\/\/\S+?)\/?\n/);
      if (game && console_) {
        clearTimeout(timer);
        resolve({ child, game: game[1], console: console_[1] });
      }
    });
  });
}

const dir = mkdtempSync(join(tmpdir(), "eggidle-console-"));
let server, browser;
let failed = false;

async function shot(page, name) {
  await page.screenshot({ path: join(shotDir, `${name}.png`), fullPage: true });
}

async function text(page, selector) {
  return page.$eval(selector, (e) => e.textContent);
}

/** Waits until the page's notice says something, and returns it. */
async function noticeText(page) {
  await page.waitForSelector("#notice .notice", { timeout: 10000 });
  return text(page, "#notice .notice");
}

async function confirm(page) {
  await page.waitForSelector("dialog#confirm[open]");
  await page.click("#confirm-yes");
}

const steps = [];
function step(name, fn) { steps.push({ name, fn }); }

const ctx = {};

step("a player applies for two cash-outs through the real protocol", async () => {
  const player = new CashClient(server.game, keys, "console-test-device");
  await player.login();
  const wechat = { open_id: "open-console-union", nickname: "蛋蛋玩家", headimgurl: "", sex: 1, province: "", city: "", country: "CN", unionid: "console-union" };
  assert.equal((await player.post("/api/v1/user/wechat/bind", wechat)).code, 0);
  const snapshot = { userInfo: { level: 7, coin: 123456, diamond: 40, stationLv: [12, 9, 3, 0, 0, 0], maxEggLv: 12 } };
  assert.equal((await player.post("/api/v1/user/progress/save", { progress: JSON.stringify(snapshot) })).code, 0);
  assert.equal((await player.post("/api/v1/plovery/smash", { type: 1 })).code, 0);
  const apply = { cash_config_id: 4, name: "张三", phone: "13800138000" };
  assert.equal((await player.post("/api/v1/cash/apply", apply)).code, 0);
  assert.equal((await player.post("/api/v1/cash/apply", apply)).code, 0);
  const after = await player.login();
  ctx.player = player;
  ctx.couponsAfterApplying = after.balance.chips;
  await fetch(`${server.game}/api/login`, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ af_id: "af-1", bundle_id: "com.example.egg", timestamp: String(Date.now()), idfa: "", user_id: String(player.userId) }).toString(),
  });
});

step("a wrong password is refused with a clear message", async () => {
  const page = ctx.page;
  await page.goto(`${server.console}/applications`, { waitUntil: "networkidle0" });
  assert.match(page.url(), /\/login$/, "an unsigned visitor is sent to the sign-in page");
  await page.type("#name", "admin");
  await page.type("#password", "not the password");
  await page.click("#submit");
  assert.match(await noticeText(page), /wrong name or password/);
  await shot(page, "01-login-wrong-password");
});

step("signing in shows the waiting applications", async () => {
  const page = ctx.page;
  await page.goto(`${server.console}/login`, { waitUntil: "networkidle0" });
  await page.type("#name", "admin");
  await page.type("#password", PASSWORD);
  await Promise.all([page.waitForNavigation({ waitUntil: "networkidle0" }), page.click("#submit")]);
  assert.match(page.url(), /\/applications/);
  await page.waitForSelector("button[data-pay='1']");
  const rows = await page.$$eval("#list tbody tr", (trs) => trs.map((tr) => tr.textContent));
  assert.equal(rows.length, 2);
  assert.match(rows[0], /10 yuan/);
  assert.match(rows[0], /张\*/, "the payee's name is masked");
  assert.match(rows[0], /138\*\*\*\*8000/, "the account is masked");
  assert.doesNotMatch(rows.join(" "), /13800138000/);
  await shot(page, "02-applications-waiting");
  const cookies = await page.cookies();
  const session = cookies.find((c) => c.name === "eggidle_console");
  assert.ok(session && session.httpOnly && session.sameSite === "Strict");
  assert.equal(await page.evaluate(() => document.cookie), "", "the page's script cannot read the session");
});

step("a request without the CSRF token is refused and changes nothing", async () => {
  const page = ctx.page;
  const forged = await page.evaluate(async () => {
    const r = await fetch("/api/applications/pay", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ id: 1 }), credentials: "same-origin" });
    return { status: r.status, body: await r.json() };
  });
  assert.equal(forged.status, 403);
  assert.match(forged.body.error, /refused/);
  // A page of another site posting a form at the console: the cookie is not sent (SameSite).
  const other = await browser.newPage();
  await other.goto(`${server.game}/`);
  const crossSite = await other.evaluate(async (target) => {
    try {
      const r = await fetch(`${target}/api/applications/pay`, { method: "POST", mode: "no-cors", headers: { "Content-Type": "text/plain" }, body: "{\"id\":1}", credentials: "include" });
      return r.type;
    } catch (e) { return String(e); }
  }, server.console);
  assert.ok(crossSite, "the cross-site post was sent");
  await other.close();
  const list = await (await page.evaluate(async () => (await fetch("/api/applications?status=applied")).text()));
  assert.equal(JSON.parse(list).counts.applied, 2, "both applications still wait");
});

step("paying asks first, then shows the application under paid and in the audit log", async () => {
  const page = ctx.page;
  await page.click("button[data-pay='1']");
  await page.waitForSelector("dialog#confirm[open]");
  assert.match(await text(page, "dialog#confirm p"), /Pay application 1: 10 yuan by Alipay/);
  await shot(page, "03-applications-confirm-pay");
  await page.click("#confirm-yes");
  assert.match(await noticeText(page), /application 1 paid: 10 yuan/);
  await page.waitForFunction(() => !document.querySelector("button[data-pay='1']"));
  await page.click("button[data-status='paid']");
  await page.waitForFunction(() => document.querySelector("#list tbody tr")?.textContent.includes("paid"));
  const paid = await page.$$eval("#list tbody tr", (trs) => trs.map((tr) => tr.textContent));
  assert.equal(paid.length, 1);
  assert.match(paid[0], /^1player/);
  await shot(page, "04-applications-paid");
  // Paying it again from a stale page is refused with the reason.
  const again = await page.evaluate(async () => {
    const s = await (await fetch("/api/session")).json();
    const r = await fetch("/api/applications/pay", { method: "POST", headers: { "Content-Type": "application/json", "X-CSRF-Token": s.csrf }, body: JSON.stringify({ id: 1 }) });
    return { status: r.status, body: await r.json() };
  });
  assert.equal(again.status, 409);
  assert.match(again.body.error, /paid already/);
  await page.goto(`${server.console}/audit`, { waitUntil: "networkidle0" });
  await page.waitForSelector("#log tbody tr");
  const log = await page.$$eval("#log tbody tr", (trs) => trs.map((tr) => tr.textContent));
  assert.ok(log.some((l) => /admin127\.0\.0\.1payapplication 1/.test(l)), log.join("\n"));
  ctx.auditPage = page;
});

step("rejecting gives the coupons back on the player's page", async () => {
  const page = ctx.page;
  await page.goto(`${server.console}/applications`, { waitUntil: "networkidle0" });
  await page.waitForSelector("button[data-reject='2']");
  await page.click("button[data-reject='2']");
  await confirm(page);
  assert.match(await noticeText(page), /application 2 rejected: 100000 coupons back/);
  await page.goto(`${server.console}/players`, { waitUntil: "networkidle0" });
  await page.type("#query", "蛋蛋");  // by WeChat nickname
  await page.click("#search button[type=submit]");
  await page.waitForSelector("#player-detail");
  const detail = await text(page, "#player-detail");
  assert.match(detail, new RegExp(`Coupons${(ctx.couponsAfterApplying + 100000).toLocaleString("en-US")}`));
  assert.match(detail, /level 7/);
  assert.match(detail, /蛋蛋玩家 \(open-c…\)/, "the open id is masked");
  assert.match(detail, /3 of 6: levels 12, 9, 3/);
  const apps = await page.$$eval(".panel tbody tr", (trs) => trs.map((tr) => tr.textContent));
  assert.ok(apps.some((a) => /rejected/.test(a)) && apps.some((a) => /paid/.test(a)));
});

step("a grant on the players page reaches the game at its next login", async () => {
  const page = ctx.page;
  // A bad amount first: refused with the reason, nothing changed.
  await page.type("#grant-amount", "99999999");
  await page.type("#grant-reason", "apology for the outage");
  await page.click("#grant-submit");
  await confirm(page);
  assert.match(await noticeText(page), /from 1 to 1000000/);
  await page.$eval("#grant-amount", (e) => { e.value = ""; });
  await page.type("#grant-amount", "5000");
  await page.click("#grant-submit");
  await confirm(page);
  await page.waitForFunction(() => document.querySelector("#notice .notice")?.textContent.includes("granted"));
  await shot(page, "05-player-after-grant");
  const before = ctx.couponsAfterApplying + 100000;
  const login = await ctx.player.login();
  assert.equal(login.balance.chips, before + 5000);
});

step("the activity page draws its charts", async () => {
  const page = ctx.page;
  await page.goto(`${server.console}/activity`, { waitUntil: "networkidle0" });
  await page.waitForSelector(".chart svg rect");
  const charts = await page.$$eval(".chart", (cs) => cs.map((c) => c.dataset.chart));
  assert.deepEqual(charts, ["Logins and players", "Smash draws and applications", "Coupons", "Analytics posts"]);
  const today = await page.$eval("#table tbody tr", (tr) => [...tr.cells].map((c) => c.textContent));
  assert.equal(today[4], "1", "one smash draw today");
  assert.equal(today[8], "2", "two applications today");
  assert.equal(today[9], "1", "one analytics post today");
  await shot(page, "06-activity");
});

step("the audit log lists every action", async () => {
  const page = ctx.page;
  await page.goto(`${server.console}/audit`, { waitUntil: "networkidle0" });
  await page.waitForSelector("#log tbody tr");
  const actions = await page.$$eval("#log tbody tr", (trs) => trs.map((tr) => tr.cells[4].textContent));
  for (const a of ["grant coupons", "reject", "pay", "sign in", "sign-in refused", "add operator"]) assert.ok(actions.includes(a), `${a} in ${actions}`);
  await shot(page, "07-audit-log");
  const cli = execFileSync(serverBin, ["audit", "--db", join(dir, "server.db")], { encoding: "utf8" });
  assert.match(cli, /admin\s+127\.0\.0\.1\s+pay\s+application 1/);
});

step("signing out ends the session", async () => {
  const page = ctx.page;
  await Promise.all([page.waitForNavigation(), page.click("#sign-out")]);
  assert.match(page.url(), /\/login\?signedOut=1$/);
  assert.match(await noticeText(page), /You are signed out/);
  await shot(page, "08-signed-out");
  const status = await page.evaluate(async () => (await fetch("/api/applications")).status);
  assert.equal(status, 401);
});

try {
  server = await startServer(dir);
  const add = spawnSync(serverBin, ["operator", "add", "admin", "--db", join(dir, "server.db")], { input: `${PASSWORD}\n`, encoding: "utf8" });
  assert.equal(add.status, 0, add.stderr);
  const userData = join(dir, "chromium");
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--window-size=1280,900"];
  // Chromium refuses to start as root with its sandbox on; only then is it turned off.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, userDataDir: userData, args, defaultViewport: { width: 1280, height: 900 } });
  ctx.page = await browser.newPage();
  ctx.page.on("pageerror", (e) => { console.error(`page error: ${e.message}`); failed = true; });
  ctx.page.on("console", (m) => { if (m.type() === "error" && !/401|403|409|400/.test(m.text())) { console.error(`page console: ${m.text()}`); } });
  for (const s of steps) {
    try {
      await s.fn();
      console.log(`ok - ${s.name}`);
    } catch (e) {
      failed = true;
      console.log(`not ok - ${s.name}\n${e.stack}`);
      if (ctx.page) await shot(ctx.page, `failed-${steps.indexOf(s)}`).catch(() => {});
      break;
    }
  }
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  if (browser) await browser.close();
  if (server) server.child.kill("SIGTERM");
  rmSync(dir, { recursive: true, force: true });
}
console.log(failed ? "FAILED" : `all ${steps.length} steps passed; screenshots in ${shotDir}`);
process.exit(failed ? 1 : 0);
