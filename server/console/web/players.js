"use strict";
(async () => {
  const { el, api, time, number, notice, confirmAction, badge, table } = Console;
  if (!(await Console.start("players"))) return;

  const form = document.getElementById("search");
  const results = document.getElementById("results");
  const detail = document.getElementById("player");

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const q = form.q.value.trim();
    if (!q) return;
    const answer = await api(`/api/players?${new URLSearchParams({ q })}`);
    if (!answer.ok) { notice(answer.error, "error"); return; }
    notice("");
    const items = answer.data.items;
    if (items.length === 1) { results.replaceChildren(); show(items[0].user); return; }
    detail.replaceChildren();
    results.replaceChildren(el("div", { style: null }, table(
      ["User", "Device", "WeChat nickname", "Coupons", "Diamonds", "Last login", ""],
      items.map((p) => [String(p.user), p.device, p.nickname || "-", number(p.coupons), number(p.diamonds), time(p.lastLogin),
        el("button", { text: "Open", onclick: () => show(p.user) })]),
      `No player matches “${q}”.`, [3, 4])));
  });

  function stat(label, value, small) {
    return el("div", { class: "stat" }, el("div", { class: "label", text: label }),
      el("div", { class: small ? "value small" : "value", text: value }));
  }

  function progressText(p) {
    if (!p) return "none uploaded yet";
    if (p.unreadable) return "unreadable";
    const parts = [];
    if (p.level !== undefined) parts.push(`level ${p.level}`);
    if (p.coin !== undefined) parts.push(`${number(p.coin)} coins`);
    if (p.maxEggLv !== undefined) parts.push(`best egg ${p.maxEggLv}`);
    return parts.join(" · ") || "empty";
  }

  function stations(p) {
    if (!p || !p.stationLv || !p.stationLv.length) return "-";
    const built = p.stationLv.filter((lv) => lv > 0);
    return built.length ? `${built.length} of ${p.stationLv.length}: levels ${built.join(", ")}` : `none of ${p.stationLv.length}`;
  }

  function grantForm(p) {
    const kind = el("select", { id: "grant-kind", name: "kind" },
      el("option", { value: "coupons", text: "Coupons" }), el("option", { value: "diamonds", text: "Diamonds" }));
    const amount = el("input", { id: "grant-amount", name: "amount", type: "number", min: "1", step: "1", placeholder: "Amount", required: true });
    const reason = el("input", { id: "grant-reason", name: "reason", maxlength: "200", size: "36", placeholder: "Reason (kept in the audit log)", required: true });
    const submit = el("button", { class: "primary", type: "submit", id: "grant-submit", text: "Grant" });
    const grant = el("form", { class: "row", id: "grant" },
      el("label", {}, "What", kind), el("label", {}, "Amount", amount), el("label", {}, "Reason", reason),
      el("div", { style: null }, el("label", {}, "\u00a0", submit)));
    grant.addEventListener("submit", async (event) => {
      event.preventDefault();
      const n = Number(amount.value);
      const what = kind.value;
      if (!(await confirmAction(`Grant ${amount.value} ${what} to player ${p.user}? Reason: ${reason.value}`, "Grant"))) return;
      const answer = await api("/api/player/grant", { method: "POST", body: { user: p.user, kind: what, amount: Number.isFinite(n) ? n : amount.value, reason: reason.value } });
      // A refusal keeps what was typed, so the operator can correct it.
      if (answer.ok) await show(p.user, true);
      notice(answer.ok ? answer.data.message : answer.error, answer.ok ? "ok" : "error");
    });
    return grant;
  }

  async function show(user, keepNotice) {
    const answer = await api(`/api/player?id=${encodeURIComponent(user)}`);
    if (!keepNotice) notice("");
    if (!answer.ok) { notice(answer.error, "error"); detail.replaceChildren(); return; }
    history.replaceState(null, "", `/players?id=${user}`);
    const p = answer.data;
    const wx = p.wechat;
    detail.replaceChildren(
      el("div", { class: "panel", id: "player-detail" },
        el("h2", { text: `Player ${p.user}${wx ? ` · ${wx.nickname}` : ""}` }),
        el("div", { class: "grid" },
          stat("Coupons", number(p.coupons)),
          stat("Diamonds", number(p.diamonds)),
          stat("Last login", time(p.lastLogin), true),
          stat("Joined", time(p.createdAt), true),
          stat("Device", p.device, true),
          stat("App version", String(p.version), true),
          stat("WeChat", wx ? `${wx.nickname} (${wx.openId})` : "not bound", true),
          wx ? stat("WeChat bound", time(wx.boundAt), true) : null,
          stat("Phone", p.phone || "not bound", true),
          stat("Progress", progressText(p.progress), true),
          stat("Stations", stations(p.progress), true),
          stat("Smash draws", number(p.smashes), true))),
      el("div", { class: "panel" }, el("h2", { text: "Grant coupons or diamonds" }), grantForm(p)),
      el("div", { class: "panel" }, el("h2", { text: "Applications" }),
        table(["Id", "Amount", "Coupons", "Channel", "Account", "Applied", "Settled", "Status"],
          p.applications.map((a) => [String(a.id), `${a.yuan} yuan`, number(a.coupons), a.channel, a.payee, time(a.createdAt), time(a.settledAt), badge(a.status)]),
          "No application yet.", [1, 2])),
      el("div", { class: "panel" }, el("h2", { text: "Verification codes" }),
        el("p", { class: "muted", text: "Codes are kept only as hashes: the console shows when and where a code was sent, never the code." }),
        table(["Phone", "Sent", "State"], p.codes.map((c) => [c.phone, time(c.sentAt), c.expired ? "expired" : "waiting"]), "No code waiting.")));
  }

  const id = new URLSearchParams(location.search).get("id");
  if (id) show(id);
})();
