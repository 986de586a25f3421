/**
 * Catalog speed on the shipped full catalog: the time from the file's text to the held, sorted
 * lists, and the time of each search as the user types, against a plain search that lower-cases
 * every field on every query. Prints figures; asserts nothing.
 */
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";
import { availableParallelism, loadavg } from "node:os";
import { CatalogModel } from "../src/catalog/catalogModel";
import { searchCatalog, searchRegistrable } from "../src/catalog/catalogSearch";
import type { FkkoEntry } from "../src/catalog/fkkoEntry";

const here = dirname(fileURLToPath(import.meta.url));
const text = gunzipSync(
  readFileSync(resolve(here, "../../resources/fkko_ordavin.json.gz")),
).toString("utf8");

const QUERIES: Record<string, string[]> = {
  "one letter": ["о", "п", "с", "ж", "ъ", "а"],
  digits: ["1", "4", "9", "11", "405", "7 3"],
  code: ["11101011495", "4 05 122", "FKKO-73", "9 19 204 01 60 3"],
  word: ["отходы", "бумага", "ртут", "шлам нефт", "переработка", "не требует", "zzzz"],
};
const ROUNDS = 40;

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function figures(samples: number[]): { p50: number; p95: number } {
  const sorted = [...samples].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95) };
}

const ms = (value: number) => `${value.toFixed(3)} ms`;

/** The same rule as the browser search, lower-casing every field on every query. */
function plainSearch(list: readonly FkkoEntry[], raw: string): FkkoEntry[] {
  const trimmed = raw.trim();
  if (trimmed === "") return [...list];
  const query = trimmed.toLowerCase();
  const prefix = [...trimmed].length === 1 && list.length > 100;
  const fields = prefix
    ? (["name", "fkko_code", "code", "production", "process"] as const)
    : ([
        "name",
        "fkko_code",
        "code",
        "production",
        "process",
        "aggregate_state",
        "recycling_technology",
      ] as const);
  const limit = prefix ? 80 : 500;
  const found: FkkoEntry[] = [];
  for (const entry of list) {
    if (found.length >= limit) break;
    const hit = fields.some((field) => {
      const value = entry[field]?.toLowerCase();
      return value !== undefined && (prefix ? value.startsWith(query) : value.includes(query));
    });
    if (hit) found.push(entry);
  }
  return found;
}

interface Samples {
  /** Wall-clock time per call, which includes any time the process waited for a core. */
  wall: number[];
  /** The process's processor time per call, which a busy machine does not inflate. */
  cpu: number[];
}

function timeSearch(search: (query: string) => unknown, queries: string[]): Samples {
  const samples: Samples = { wall: [], cpu: [] };
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const query of queries) {
      const cpuStart = process.cpuUsage();
      const started = performance.now();
      search(query);
      samples.wall.push(performance.now() - started);
      const cpu = process.cpuUsage(cpuStart);
      samples.cpu.push((cpu.user + cpu.system) / 1000);
    }
  }
  return samples;
}

async function main() {
  console.log(`Catalog text: ${(text.length / 1e6).toFixed(1)} M characters`);

  const loads: number[] = [];
  const parses: number[] = [];
  let full: FkkoEntry[] = [];
  let registrable: readonly { code: string }[] = [];
  for (let run = 0; run < 5; run += 1) {
    const parseStart = performance.now();
    JSON.parse(text);
    parses.push(performance.now() - parseStart);

    const model = new CatalogModel({
      readFile: async () => text,
      fetchWasteTypes: async () => [],
      fallbackTimeoutMs: 30000,
    });
    const started = performance.now();
    full = await model.loadCatalog();
    registrable = (await model.loadRegistrableCatalog()).items as { code: string }[];
    loads.push(performance.now() - started);
  }
  const load = figures(loads);
  const parse = figures(parses);
  console.log(
    `Text to held lists (${full.length} entries, ${registrable.length} registrable, search prepared): ` +
      `median ${ms(load.p50)}; JSON.parse alone ${ms(parse.p50)} (${(load.p50 / parse.p50).toFixed(2)}x of it)`,
  );

  const all = Object.values(QUERIES).flat();
  for (const query of all) {
    const prepared = searchCatalog(full, query)
      .map((entry) => entry.id)
      .join();
    const plain = plainSearch(full, query)
      .map((entry) => entry.id)
      .join();
    if (prepared !== plain) throw new Error(`the searches disagree on ${JSON.stringify(query)}`);
  }

  const busy = loadavg()[0].toFixed(1);
  console.log(
    `\nsearchCatalog over ${full.length} entries, ${ROUNDS} rounds per query ` +
      `(load average ${busy} on ${availableParallelism()} cores):`,
  );
  console.log(
    "queries       prepared p50   p95 wall     p95 cpu      plain p50      p95 wall     p95 ratio",
  );
  const rows: [string, string[]][] = [...Object.entries(QUERIES), ["all", all]];
  for (const [kind, queries] of rows) {
    const prepared = timeSearch((query) => searchCatalog(full, query), queries);
    const plain = timeSearch((query) => plainSearch(full, query), queries);
    const wall = figures(prepared.wall);
    const cpu = figures(prepared.cpu);
    const plainWall = figures(plain.wall);
    console.log(
      `${kind.padEnd(13)} ${ms(wall.p50).padEnd(14)} ${ms(wall.p95).padEnd(12)} ${ms(cpu.p95).padEnd(12)} ` +
        `${ms(plainWall.p50).padEnd(14)} ${ms(plainWall.p95).padEnd(12)} ${(plainWall.p95 / wall.p95).toFixed(1)}x faster`,
    );
  }

  const registration = timeSearch((query) => searchRegistrable(registrable, query), all);
  const regWall = figures(registration.wall);
  console.log(
    `\nsearchRegistrable over ${registrable.length} entries, all queries: ` +
      `p50 ${ms(regWall.p50)}, p95 ${ms(regWall.p95)} wall, ${ms(figures(registration.cpu).p95)} cpu`,
  );
}

await main();
