"use strict";
(async () => {
  const { el, api, number, notice, table } = Console;
  if (!(await Console.start("activity"))) return;

  const NS = "http://www.w3.org/2000/svg";
  function svg(tag, attrs, ...children) {
    const node = document.createElementNS(NS, tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
    for (const c of children) node.append(c instanceof Node ? c : document.createTextNode(String(c)));
    return node;
  }

  /** A whole, round step between the axis's four grid lines (1, 2, 2.5 or 5 times a power
   *  of ten, never a fraction: the charts count things). */
  function niceStep(peak) {
    const raw = Math.max(1, peak / 4);
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 2.5, 5, 10]) if (raw <= m * p && Number.isInteger(m * p)) return m * p;
    return 10 * p;
  }

  function short(n) {
    if (n >= 1e6) return `${+(n / 1e6).toFixed(1)}M`;
    if (n >= 1e4) return `${+(n / 1e3).toFixed(0)}k`;
    return String(n);
  }

  /** Bars per day: side by side, or stacked. Drawn here, from the numbers, as SVG. */
  function barChart(title, days, series, stacked) {
    const W = 520, H = 220, left = 44, right = 8, top = 12, bottom = 26;
    const plotW = W - left - right, plotH = H - top - bottom;
    const values = days.map((d) => series.map((s) => s.value(d)));
    const peak = Math.max(0, ...values.map((v) => (stacked ? v.reduce((a, b) => a + b, 0) : Math.max(0, ...v))));
    const max = niceStep(peak) * 4;
    const y = (v) => top + plotH - (v / max) * plotH;
    const chart = svg("svg", { viewBox: `0 0 ${W} ${H}`, role: "img", "aria-label": title });
    for (let i = 0; i <= 4; i++) {
      const v = (max * i) / 4;
      chart.append(svg("line", { x1: left, x2: W - right, y1: y(v), y2: y(v), stroke: i ? "#eef0f3" : "#c7ccd4" }));
      chart.append(svg("text", { x: left - 6, y: y(v) + 4, "text-anchor": "end", "font-size": 10, fill: "#667085" }, short(v)));
    }
    const slot = plotW / days.length;
    const groupW = slot * 0.74;
    const every = Math.ceil(days.length / 10);
    days.forEach((d, i) => {
      const x0 = left + i * slot + (slot - groupW) / 2;
      let base = 0;
      series.forEach((s, j) => {
        const v = values[i][j];
        if (stacked) {
          if (v > 0) {
            chart.append(svg("rect", { x: x0, width: groupW, y: y(base + v), height: y(base) - y(base + v), fill: s.color },
              svg("title", {}, `${d.day} ${s.label}: ${number(v)}`)));
          }
          base += v;
        } else {
          const w = groupW / series.length;
          const h = Math.max(v > 0 ? 1 : 0, y(0) - y(v));
          chart.append(svg("rect", { x: x0 + j * w, width: Math.max(1, w - 1), y: y(0) - h, height: h, fill: s.color, rx: 1 },
            svg("title", {}, `${d.day} ${s.label}: ${number(v)}`)));
        }
      });
      // Counted from the last day, so today always has its label and none crowd it.
      if ((days.length - 1 - i) % every === 0)
        chart.append(svg("text", { x: left + i * slot + slot / 2, y: H - 8, "text-anchor": "middle", "font-size": 10, fill: "#667085" }, d.day.slice(5)));
    });
    return el("div", { class: "chart panel", "data-chart": title },
      el("h2", { text: title }), chart,
      el("div", { class: "legend" }, series.map((s) => el("span", {}, el("i", { style: null, "data-color": s.color }), s.label))));
  }

  const palette = ["#d9482b", "#2e6fd8", "#1a9c6b", "#e0a100", "#8a4fd1", "#5c6470"];

  async function load(days) {
    const answer = await api(`/api/activity?days=${days}`);
    if (!answer.ok) { notice(answer.error, "error"); return; }
    const list = answer.data.days;
    const paths = [...new Set(list.flatMap((d) => Object.keys(d.analytics)))].sort();
    const field = (key) => (d) => d[key];
    document.getElementById("charts").replaceChildren(
      barChart("Logins and players", list, [
        { label: "Logins", color: palette[0], value: field("logins") },
        { label: "Players active", color: palette[1], value: field("activePlayers") },
        { label: "New players", color: palette[2], value: field("newPlayers") }]),
      barChart("Smash draws and applications", list, [
        { label: "Smash draws", color: palette[3], value: field("smashDraws") },
        { label: "Applications", color: palette[4], value: field("applications") }]),
      barChart("Coupons", list, [
        { label: "Drawn in smashes", color: palette[0], value: field("couponsDrawn") },
        { label: "Granted by operators", color: palette[2], value: field("couponsGranted") },
        { label: "Paid out", color: palette[1], value: field("couponsPaid") }]),
      barChart("Analytics posts", list, paths.length
        ? paths.map((p, i) => ({ label: p, color: palette[i % palette.length], value: (d) => d.analytics[p] || 0 }))
        : [{ label: "none", color: palette[5], value: () => 0 }], true));
    // The legend's colour swatches: set through the style object (the page's policy allows no
    // inline style attributes in markup).
    document.querySelectorAll(".legend i[data-color]").forEach((i) => { i.style.background = i.dataset.color; });
    const rows = [...list].reverse().map((d) => [d.day, number(d.logins), number(d.activePlayers), number(d.newPlayers),
      number(d.smashDraws), number(d.couponsDrawn), number(d.couponsGranted), number(d.couponsPaid), number(d.applications),
      number(Object.values(d.analytics).reduce((a, b) => a + b, 0))]);
    document.getElementById("table").replaceChildren(el("h2", { text: "Per day" }),
      table(["Day", "Logins", "Active", "New", "Smash draws", "Coupons drawn", "Coupons granted", "Coupons paid", "Applications", "Analytics posts"],
        rows, "No activity.", [1, 2, 3, 4, 5, 6, 7, 8, 9]));
  }

  const select = document.getElementById("days");
  select.addEventListener("change", () => load(select.value));
  load(select.value);
})();
