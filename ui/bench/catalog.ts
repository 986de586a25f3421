/**
 * Catalog speed on the shipped full catalog: the time from the file's text to the held, sorted
 * lists against JSON.parse of the same text; the time and memory that the held lists and their
 * search indexes take; and the time of each search as the user types, against the plain literal
 * rule that lower-cases every field on every query. Prints figures; asserts nothing.
 */
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { gunzipSync } from "node:zlib";
import { availableParallelism, loadavg } from "node:os";
import { buildCatalog, positionsInFull, prepareSearch } from "../src/catalog/catalogModel";
import { shareRepeatedTexts } from "../src/catalog/fkkoEntry";
import {
  prepareCatalogSearch,
  prepareRegistrableSearch,
  searchCatalog,
  searchRegistrable,
} from "../src/catalog/catalogSearch";
import type { FkkoEntry } from "../src/catalog/fkkoEntry";

setFlagsFromString("--expose-gc");
const collectGarbage = runInNewContext("gc") as () => void;
/** What a memory figure measures, kept reachable while it is measured. */
const kept: unknown[] = [];

const here = dirname(fileURLToPath(import.meta.url));
const text = gunzipSync(
  readFileSync(resolve(here, "../../resources/fkko_ordavin.json.gz")),
).toString("utf8");

/** Each phrase typed one key at a time: every keystroke searches the text typed so far. */
const TYPED = ["ртутные лампы", "масла отработанные", "4 71 101", "аккумуляторы"];

const QUERIES: Record<string, string[]> = {
  "one letter": ["о", "п", "с", "ж", "ъ", "а", "4"],
  word: ["отходы", "бумага", "ртуть", "шлам", "лампы", "покрышки", "фильтры", "переработка"],
  "word form": ["лампа", "ламп", "ртутные", "отработанное", "масел", "масла", "шины", "опилок"],
  "several words": [
    "лампы ртутные",
    "ртутные лампы",
    "масла отработанные",
    "шины отработанные",
    "отходы бумаги и картона",
    "фильтры очистки масла",
    "аккумуляторы свинцовые отработанные",
    "шлам нефт",
  ],
  code: ["4 71", "471", "47110101", "11101011495", "9 19 204 01 60 3", "FKKO-73", "4 05 122"],
  "layout, typo, class": ["kfvgs", "ртутьные лампы", "аккумуляторв", "1 класс", "I класс шины"],
  "finds nothing": ["zzzz", "qwertyuiop", "ьььь"],
  "typed by key": TYPED.flatMap((phrase) =>
    [...phrase].map((_, i) => phrase.slice(0, i + 1)).filter((typed) => typed.trim() !== ""),
  ),
};
const ROUNDS = 30;

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function figures(samples: number[]): { p50: number; p95: number; max: number } {
  const sorted = [...samples].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95), max: sorted.at(-1) ?? 0 };
}

const ms = (value: number) => `${value.toFixed(3)} ms`;
const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

/** The literal rule as it stood alone, lower-casing every field on every query. */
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

function time(run: () => unknown): { wall: number; cpu: number } {
  const cpuStart = process.cpuUsage();
  const started = performance.now();
  run();
  const wall = performance.now() - started;
  const cpu = process.cpuUsage(cpuStart);
  return { wall, cpu: (cpu.user + cpu.system) / 1000 };
}

function timeSearch(search: (query: string) => unknown, queries: string[]): Samples {
  const samples: Samples = { wall: [], cpu: [] };
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const query of queries) {
      const { wall, cpu } = time(() => search(query));
      samples.wall.push(wall);
      samples.cpu.push(cpu);
    }
  }
  return samples;
}

/** The held lists with their repeated texts shared, as the catalog model keeps them. */
function buildShared() {
  const catalog = buildCatalog(text);
  shareRepeatedTexts(catalog.full);
  return catalog;
}

/** The held lists and their search indexes, as the catalog model builds them. */
function buildSearchable() {
  const catalog = buildShared();
  prepareSearch(catalog);
  return catalog;
}

/** The heap that what `build` returns keeps, after collecting everything else. */
function heldBytes(build: () => unknown): number {
  collectGarbage();
  const before = process.memoryUsage().heapUsed;
  kept.push(build());
  collectGarbage();
  return process.memoryUsage().heapUsed - before;
}

async function main() {
  console.log(`Catalog text: ${(text.length / 1e6).toFixed(1)} M characters`);

  const lists: number[] = [];
  const sharing: number[] = [];
  const indexes: number[] = [];
  const parses: number[] = [];
  let held = buildCatalog(text);
  // Interleaved, so that a change in the machine's load affects each alike.
  for (let run = 0; run < 7; run += 1) {
    parses.push(time(() => JSON.parse(text)).wall);
    lists.push(
      time(() => {
        held = buildCatalog(text);
      }).wall,
    );
    sharing.push(time(() => shareRepeatedTexts(held.full)).wall);
    indexes.push(time(() => prepareSearch(held)).wall);
  }
  const { full } = held;
  const registrable = held.registrable as FkkoEntry[];
  const listsMs = figures(lists).p50;
  const parseMs = figures(parses).p50;
  const sharingMs = figures(sharing).p50;
  const indexMs = figures(indexes).p50;
  const settledMs = listsMs + sharingMs + indexMs;
  console.log(
    `catalog hand-off in Node (${full.length} entries, ${registrable.length} registrable, medians): ` +
      `text to held lists ${listsMs.toFixed(0)} ms, JSON.parse ${parseMs.toFixed(0)} ms, ` +
      `ratio ${(listsMs / parseMs).toFixed(2)}; with repeated texts shared (${sharingMs.toFixed(0)} ms) ` +
      `and the search indexes ${settledMs.toFixed(0)} ms, ratio ${(settledMs / parseMs).toFixed(2)}`,
  );

  // Fresh copies of the lists, so that every run builds the indexes anew; what a build is drawn
  // from is built before the build is timed.
  const builds: [string, () => () => void][] = [
    [
      `catalog (${full.length} entries)`,
      () => {
        const copy = [...full];
        return () => prepareCatalogSearch(copy);
      },
    ],
    [
      `registrable (${registrable.length} entries) on its own`,
      () => {
        const copy = [...registrable];
        return () => prepareRegistrableSearch(copy);
      },
    ],
    [
      "registrable drawn from the catalog's",
      () => {
        const catalog = { full: [...full], registrable: [...held.registrable] };
        prepareCatalogSearch(catalog.full);
        const within = { list: catalog.full, positions: positionsInFull(catalog) };
        return () => prepareRegistrableSearch(catalog.registrable, within);
      },
    ],
  ];
  for (const [label, setUp] of builds) {
    const samples: Samples = { wall: [], cpu: [] };
    for (let run = 0; run < 7; run += 1) {
      const { wall, cpu } = time(setUp());
      samples.wall.push(wall);
      samples.cpu.push(cpu);
    }
    console.log(
      `Search index of the ${label}, built once per held catalog: first ${ms(samples.wall[0])}, ` +
        `median ${ms(figures(samples.wall).p50)} wall, ${ms(figures(samples.cpu).p50)} cpu`,
    );
  }

  const parsedBytes = heldBytes(() => JSON.parse(text));
  const listBytes = heldBytes(buildShared);
  const searchableBytes = heldBytes(buildSearchable);
  console.log(
    `Held-catalog memory: JSON.parse's records ${mb(parsedBytes)}; the held lists ${mb(listBytes)}; ` +
      `with their search indexes ${mb(searchableBytes)} of heap`,
  );

  const busy = loadavg()[0].toFixed(1);
  console.log(
    `\nsearchCatalog over ${full.length} entries, ${ROUNDS} rounds per query ` +
      `(load average ${busy} on ${availableParallelism()} cores):`,
  );
  console.log(
    "queries              search p50     p95 wall     p95 cpu      literal p50    p95 wall",
  );
  const all = Object.values(QUERIES).flat();
  const rows: [string, string[]][] = [...Object.entries(QUERIES), ["all", all]];
  for (const [kind, queries] of rows) {
    const search = timeSearch((query) => searchCatalog(full, query), queries);
    const plain = timeSearch((query) => plainSearch(full, query), queries);
    const wall = figures(search.wall);
    const cpu = figures(search.cpu);
    const plainWall = figures(plain.wall);
    console.log(
      `${kind.padEnd(20)} ${ms(wall.p50).padEnd(14)} ${ms(wall.p95).padEnd(12)} ${ms(cpu.p95).padEnd(12)} ` +
        `${ms(plainWall.p50).padEnd(14)} ${ms(plainWall.p95)}`,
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
