/* global process, setTimeout, fetch, console, Buffer */
// Export of a generated register in each form inside a real web engine (WebKitGTK's MiniBrowser
// driven by WebKitWebDriver, the page served by Vite): time to bytes, file size, the web
// process's peak memory, and the longest gap of a 10 ms timer in the page while it works.
// Prints figures, asserts nothing. Run under a display: xvfb-run -a node bench/reportExportBench.mjs [rows] [forms]
import { spawn } from "node:child_process";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

const rows = Number(process.argv[2] ?? 5000);
const forms = (process.argv[3] ?? "xlsx,doc,pdf").split(",");
const browser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

function freePort() {
  return new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function webProcesses() {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/u.test(name))
    .filter((pid) => {
      try {
        // The kernel keeps the first 15 characters of a process's name.
        return readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "WebKitWebProces";
      } catch {
        return false;
      }
    });
}

function peakMemoryMb(pids) {
  let peak = 0;
  for (const pid of pids) {
    try {
      const match = /VmHWM:\s+(\d+) kB/u.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
      if (match) peak = Math.max(peak, Number(match[1]) / 1024);
    } catch {
      // The process has ended.
    }
  }
  return peak;
}

async function main() {
  const vitePort = await freePort();
  const driverPort = await freePort();
  // A group of its own, so that ending it ends the server npx started too.
  const vite = spawn("npx", ["vite", "--port", String(vitePort), "--strictPort"], {
    stdio: "ignore",
    detached: true,
  });
  const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`], { stdio: "ignore" });
  const call = async (method, path, body) => {
    const answer = await fetch(`http://127.0.0.1:${driverPort}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return (await answer.json()).value;
  };
  try {
    await sleep(4000);
    console.log(`Report export of ${rows} rows (MiniBrowser, WebKitGTK)`);
    for (const form of forms) {
      const before = new Set(webProcesses());
      const { sessionId } = await call("POST", "/session", {
        capabilities: {
          alwaysMatch: { "webkitgtk:browserOptions": { binary: browser, args: ["--automation"] } },
        },
      });
      const session = `/session/${sessionId}`;
      await call("POST", `${session}/timeouts`, { script: 3600000 });
      await call("POST", `${session}/url`, {
        url: `http://localhost:${vitePort}/bench/reportExport.html`,
      });
      while ((await call("GET", `${session}/title`)) !== "ready") await sleep(500);
      const ours = webProcesses().filter((pid) => !before.has(pid));
      const result = await call("POST", `${session}/execute/async`, {
        script:
          "const done = arguments[arguments.length - 1];" +
          "window.reportBench(arguments[0], arguments[1], true).then(done, (e) => done({ error: String(e) }));",
        args: [form, rows],
      });
      if (result.error) {
        console.log(`${form}: failed: ${result.error}`);
      } else {
        const file = join(tmpdir(), `ordavin-bench-${rows}.${form}`);
        writeFileSync(file, Buffer.from(result.file, "base64"));
        console.log(
          `${form.padEnd(4)} time to bytes ${result.ms.toFixed(0)} ms, size ${(result.size / 1048576).toFixed(2)} MB, ` +
            `web process peak ${peakMemoryMb(ours).toFixed(0)} MB, longest timer gap ${result.longestGapMs.toFixed(0)} ms (${file})`,
        );
      }
      await call("DELETE", session);
    }
  } finally {
    driver.kill();
    process.kill(-vite.pid);
  }
}

await main();
