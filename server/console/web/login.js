"use strict";
(() => {
  const { api, notice } = Console;
  const query = new URLSearchParams(location.search);
  if (query.has("expired")) notice("Your session has ended; sign in again.", "error");
  else if (query.has("signedOut")) notice("You are signed out.", "ok");
  const form = document.getElementById("sign-in");
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const button = document.getElementById("submit");
    button.disabled = true;
    const answer = await api("/api/session", {
      method: "POST",
      signingIn: true,
      body: { name: form.name.value.trim(), password: form.password.value },
    });
    button.disabled = false;
    if (answer.ok) {
      location.href = "/applications";
      return;
    }
    form.password.value = "";
    notice(answer.error, "error");
  });
})();
