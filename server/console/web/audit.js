"use strict";
(async () => {
  const { api, time, notice, table, pager } = Console;
  if (!(await Console.start("audit"))) return;
  let page = 0;

  async function load() {
    const answer = await api(`/api/audit?page=${page}`);
    const log = document.getElementById("log");
    if (!answer.ok) { notice(answer.error, "error"); return; }
    const data = answer.data;
    const rows = data.items.map((e) => [String(e.id), time(e.at), e.who, e.address, e.action, e.target, e.detail]);
    log.replaceChildren(
      table(["#", "When", "Who", "From", "Action", "On", "Detail"], rows, "Nothing has been done yet."),
      data.total > data.pageSize ? pager(page, data.pageSize, data.total, (p) => { page = p; load(); }) : "");
  }
  load();
})();
