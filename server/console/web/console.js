// Shared by every page of the console: the session, requests with the CSRF token, building DOM
// without ever parsing data as HTML, times, notices and the confirmation dialog.
"use strict";

const Console = (() => {
  let session = null;

  /** Builds an element; children are nodes or texts (texts are never parsed as HTML). */
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (value === undefined || value === null || value === false) continue;
      if (key === "class") node.className = value;
      else if (key === "text") node.textContent = value;
      else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
      else node.setAttribute(key, value === true ? "" : value);
    }
    for (const child of children.flat()) {
      if (child === null || child === undefined || child === false) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  function pad(n) { return String(n).padStart(2, "0"); }

  /** Unix seconds as local "YYYY-MM-DD HH:MM"; "-" for none. */
  function time(seconds) {
    if (!seconds) return "-";
    const d = new Date(seconds * 1000);
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ` +
      `${pad(d.getHours())}:${pad(d.getMinutes())}`;
  }

  function number(n) { return Number(n).toLocaleString("en-US"); }

  /** Shows a message above the page's content. */
  function notice(text, kind) {
    const box = document.getElementById("notice");
    if (!box) return;
    box.replaceChildren(text ? el("div", { class: `notice ${kind || "ok"}`, role: "status", text }) : "");
  }

  /** A request to the console's API; a change carries the session's CSRF token. */
  async function api(path, options) {
    const opts = options || {};
    const headers = { Accept: "application/json" };
    if (opts.body !== undefined) headers["Content-Type"] = "application/json";
    if (opts.method && opts.method !== "GET" && session) headers["X-CSRF-Token"] = session.csrf;
    let response;
    try {
      response = await fetch(path, {
        method: opts.method || "GET",
        headers,
        body: opts.body === undefined ? undefined : JSON.stringify(opts.body),
        credentials: "same-origin",
      });
    } catch (e) {
      return { ok: false, status: 0, error: "the server does not answer" };
    }
    let data = null;
    try { data = await response.json(); } catch (e) { data = null; }
    if (response.status === 401 && !opts.signingIn) {
      location.href = "/login?expired=1";
      return { ok: false, status: 401, error: "session ended" };
    }
    const error = data && data.error ? data.error : `the server answered ${response.status}`;
    return { ok: response.ok, status: response.status, data, error };
  }

  /** Asks before an action; resolves true when the operator confirms. */
  function confirmAction(text, confirmLabel, danger) {
    return new Promise((resolve) => {
      const ok = el("button", { class: danger ? "danger" : "primary", id: "confirm-yes", text: confirmLabel });
      const cancel = el("button", { id: "confirm-no", text: "Cancel" });
      const dialog = el("dialog", { id: "confirm" }, el("p", { text }), el("div", { class: "row" }, cancel, ok));
      const done = (answer) => { dialog.close(); dialog.remove(); resolve(answer); };
      ok.addEventListener("click", () => done(true));
      cancel.addEventListener("click", () => done(false));
      dialog.addEventListener("cancel", () => done(false));
      document.body.append(dialog);
      dialog.showModal();
      ok.focus();
    });
  }

  /** The page's header: navigation, who is signed in, sign out. Resolves to the session. */
  async function start(current) {
    const answer = await api("/api/session");
    if (!answer.ok) return null;
    session = answer.data;
    const pages = [["applications", "Applications"], ["players", "Players"], ["activity", "Activity"], ["audit", "Audit log"]];
    const header = el("header", { class: "top" },
      el("div", { class: "brand" }, "Egg Idle ", el("span", { text: "operator console" })),
      el("nav", {}, pages.map(([page, label]) =>
        el("a", { href: `/${page}`, class: page === current ? "current" : null, text: label }))),
      el("div", { class: "who" },
        el("span", { id: "operator-name", text: session.name }),
        el("button", { class: "link", id: "sign-out", text: "Sign out", onclick: signOut })));
    document.body.prepend(header);
    return session;
  }

  async function signOut() {
    await api("/api/session/end", { method: "POST", body: {} });
    location.href = "/login?signedOut=1";
  }

  function badge(status) { return el("span", { class: `badge ${status}`, text: status }); }

  /** A table with a header row; `rows` are arrays of cells (nodes or texts). */
  function table(headings, rows, emptyText, numeric) {
    const nums = new Set(numeric || []);
    if (!rows.length) return el("div", { class: "empty", text: emptyText });
    return el("div", { class: "scroll" }, el("table", {},
      el("thead", {}, el("tr", {}, headings.map((h, i) => el("th", { class: nums.has(i) ? "num" : null, text: h })))),
      el("tbody", {}, rows.map((cells) => el("tr", {}, cells.map((c, i) => el("td", { class: nums.has(i) ? "num" : null }, c)))))));
  }

  /** "Page N of M" with previous and next buttons; calls go(page) on a change. */
  function pager(page, pageSize, total, go) {
    const pages = Math.max(1, Math.ceil(total / pageSize));
    return el("div", { class: "pager" },
      el("span", { class: "muted", text: `${number(total)} in all · page ${page + 1} of ${pages}` }),
      el("button", { text: "Previous", disabled: page <= 0, onclick: () => go(page - 1) }),
      el("button", { text: "Next", disabled: page + 1 >= pages, onclick: () => go(page + 1) }));
  }

  return { el, time, number, notice, api, confirmAction, start, badge, table, pager };
})();
