"use strict";
(async () => {
  const { el, api, time, number, notice, confirmAction, badge, table, pager } = Console;
  if (!(await Console.start("applications"))) return;

  const params = new URLSearchParams(location.search);
  const state = { status: params.get("status") || "applied", day: params.get("day") || "", page: 0 };
  const statuses = [["applied", "Waiting"], ["paid", "Paid"], ["rejected", "Rejected"], ["all", "All"]];
  const dayInput = document.getElementById("day");
  dayInput.value = state.day;
  dayInput.addEventListener("change", () => { state.day = dayInput.value; state.page = 0; load(); });
  document.getElementById("clear-day").addEventListener("click", () => {
    dayInput.value = ""; state.day = ""; state.page = 0; load();
  });

  function tabs(counts) {
    const all = counts.applied + counts.paid + counts.rejected;
    document.getElementById("status-tabs").replaceChildren(...statuses.map(([status, label]) =>
      el("button", {
        type: "button", "data-status": status, class: status === state.status ? "current" : null,
        onclick: () => { state.status = status; state.page = 0; load(); },
      }, label, el("span", { class: "count", text: number(status === "all" ? all : counts[status]) }))));
  }

  async function decide(app, pay) {
    const text = pay
      ? `Pay application ${app.id}: ${app.yuan} yuan by ${app.channel} to ${app.payee} (player ${app.user})?`
      : `Reject application ${app.id} of player ${app.user}? Its ${number(app.coupons)} coupons go back to the player.`;
    if (!(await confirmAction(text, pay ? "Pay" : "Reject", !pay))) return;
    const answer = await api(`/api/applications/${pay ? "pay" : "reject"}`, { method: "POST", body: { id: app.id } });
    notice(answer.ok ? answer.data.message : answer.error, answer.ok ? "ok" : "error");
    load(true);
  }

  async function load(keepNotice) {
    const query = new URLSearchParams({ status: state.status, page: state.page });
    if (state.day) query.set("day", state.day);
    history.replaceState(null, "", `/applications?${new URLSearchParams({ status: state.status, ...(state.day ? { day: state.day } : {}) })}`);
    const answer = await api(`/api/applications?${query}`);
    if (!keepNotice) notice("");
    const list = document.getElementById("list");
    if (!answer.ok) { notice(answer.error, "error"); list.replaceChildren(); return; }
    const data = answer.data;
    tabs(data.counts);
    const rows = data.items.map((a) => [
      String(a.id),
      el("a", { href: `/players?id=${a.user}`, text: `player ${a.user}` }),
      `${a.yuan} yuan`,
      number(a.coupons),
      a.channel,
      a.payee,
      time(a.createdAt),
      time(a.settledAt),
      badge(a.status),
      a.status === "applied"
        ? el("div", { class: "actions" },
          el("button", { class: "primary", "data-pay": a.id, text: "Pay", onclick: () => decide(a, true) }),
          el("button", { class: "danger", "data-reject": a.id, text: "Reject", onclick: () => decide(a, false) }))
        : "",
    ]);
    const empty = state.status === "applied" ? "No application is waiting." : "No application here.";
    list.replaceChildren(
      table(["Id", "Player", "Amount", "Coupons", "Channel", "Account", "Applied", "Settled", "Status", ""], rows, empty, [2, 3]),
      data.total > data.pageSize ? pager(state.page, data.pageSize, data.total, (p) => { state.page = p; load(); }) : "");
  }

  load();
})();
