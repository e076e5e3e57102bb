// Development stand-in for `talmora serve` while the program has no browser mode: serves
// dist/ and answers /api/invoke by running `talmora call` on the same data folder.
// Usage: node dev-serve.mjs TALMORA_BIN serve --port 0
import { execFile } from "node:child_process";
import { randomBytes } from "node:crypto";
import { readFile } from "node:fs/promises";
import http from "node:http";
import path from "node:path";

const bin = process.argv[2];
const dist = path.resolve(import.meta.dirname, "../../dist");
const key = randomBytes(32).toString("hex");
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

const server = http.createServer(async (req, res) => {
  const port = server.address().port;
  const hostOk = [`127.0.0.1:${port}`, `localhost:${port}`].includes(req.headers.host ?? "");
  if (req.method === "POST" && req.url === "/api/invoke") {
    if (!hostOk || req.headers["x-talmora-key"] !== key) {
      res.writeHead(403, { "Content-Type": "text/plain; charset=utf-8" }).end("Zugriff verweigert");
      return;
    }
    let body = "";
    for await (const chunk of req) body += chunk;
    const { name, args } = JSON.parse(body);
    execFile(bin, ["call", name, JSON.stringify(args ?? {})], (err, stdout, stderr) => {
      const reply = err ? { ok: false, error: stderr.trim() } : { ok: true, value: JSON.parse(stdout) };
      res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(reply));
    });
    return;
  }
  const rel = req.url.split("?")[0] === "/" ? "/index.html" : req.url.split("?")[0];
  try {
    const data = await readFile(path.join(dist, path.normalize(rel)));
    res.writeHead(200, { "Content-Type": types[path.extname(rel)] ?? "application/octet-stream" }).end(data);
  } catch {
    res.writeHead(404).end();
  }
});
server.listen(0, "127.0.0.1", () => {
  console.log(`http://127.0.0.1:${server.address().port}/?key=${key}`);
});
