// The game's side of the cash protocol, as the game sends it: a form of data (Base64 of
// AES-128-CBC of the JSON body), signature (MD5 of data + salt + user id + timestamp) and
// timestamp, with the login's token in Authorization and an Idempotency-Key of its own for every
// operation (two applications in one second are two operations).
import { createCipheriv, createHash, randomUUID } from "node:crypto";

export class CashClient {
  constructor(base, keys, udid) {
    this.base = base;
    this.keys = keys;
    this.udid = udid;
    this.userId = 0;
    this.token = "";
  }

  async post(path, body) {
    const cipher = createCipheriv("aes-128-cbc", Buffer.from(this.keys.key), Buffer.from(this.keys.iv));
    const data = Buffer.concat([cipher.update(JSON.stringify(body), "utf8"), cipher.final()]).toString("base64");
    const timestamp = String(Math.floor(Date.now() / 1000));
    const signature = createHash("md5").update(data + this.keys.salt + this.userId + timestamp).digest("hex");
    const response = await fetch(this.base + path, {
      method: "POST",
      headers: {
        "Content-Type": "application/x-www-form-urlencoded",
        Authorization: this.token,
        "Idempotency-Key": randomUUID(),
      },
      body: new URLSearchParams({ data, signature, timestamp }).toString(),
    });
    return response.json();
  }

  async login() {
    const answer = await this.post("/api/v1/user/login", { type: 1, bundle_id: "com.example.egg", bundle_version: 1, d_udid: this.udid });
    if (answer.code !== 0) throw new Error(`login refused: ${JSON.stringify(answer)}`);
    this.userId = answer.data.user_id;
    this.token = answer.data.authorization;
    return answer.data;
  }
}
