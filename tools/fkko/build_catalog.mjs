#!/usr/bin/env node
// Builds resources/fkko_ordavin.json.gz and resources/fkko_operator.json.gz from the source data
// in tools/fkko/data, or checks that the committed files hold exactly what it would build.
//
//   node tools/fkko/build_catalog.mjs --write [resources-folder]
//   node tools/fkko/build_catalog.mjs --check [resources-folder]
//
// The check compares the decompressed JSON texts, since gzip bytes may differ between zlib
// versions. Files are written with a gzip header that carries no name and mtime 0.
import { existsSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync, gzipSync } from "node:zlib";
import { buildCatalog } from "./catalog.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const SOURCE = join(here, "data", "fkko-2026-03-25.tsv");
const STATES = join(here, "data", "aggregate-states.tsv");
const FILES = { full: "fkko_ordavin.json.gz", operator: "fkko_operator.json.gz" };

function buildTexts() {
  const { full, operator } = buildCatalog(
    readFileSync(SOURCE, "utf8"),
    readFileSync(STATES, "utf8"),
  );
  return { full: JSON.stringify(full), operator: JSON.stringify(operator) };
}

/** Writes through a temporary file and a rename, so a failed run never leaves half a file. */
function writeGzip(path, text) {
  const temporary = `${path}.tmp`;
  writeFileSync(temporary, gzipSync(Buffer.from(text, "utf8"), { level: 9 }));
  renameSync(temporary, path);
}

function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) i += 1;
  return i;
}

function check(folder, texts) {
  let ok = true;
  for (const [kind, file] of Object.entries(FILES)) {
    const path = join(folder, file);
    if (!existsSync(path)) {
      console.error(`${path}: missing`);
      ok = false;
      continue;
    }
    const committed = gunzipSync(readFileSync(path)).toString("utf8");
    if (committed !== texts[kind]) {
      const at = firstDifference(committed, texts[kind]);
      console.error(
        `${path}: differs from the built catalog at character ${at}:\n` +
          `  committed: ${committed.slice(at, at + 80)}\n` +
          `  built:     ${texts[kind].slice(at, at + 80)}\n` +
          "Rebuild with: node tools/fkko/build_catalog.mjs --write",
      );
      ok = false;
    } else {
      console.log(`${path}: up to date (${texts[kind].length} characters)`);
    }
  }
  return ok;
}

function main(argv) {
  const [mode, folderArg] = argv;
  const folder = resolve(folderArg ?? join(here, "..", "..", "resources"));
  if (mode !== "--write" && mode !== "--check") {
    console.error("usage: build_catalog.mjs --write|--check [resources-folder]");
    return 2;
  }
  const texts = buildTexts();
  if (mode === "--check") return check(folder, texts) ? 0 : 1;
  for (const [kind, file] of Object.entries(FILES)) writeGzip(join(folder, file), texts[kind]);
  console.log(`wrote ${Object.values(FILES).join(", ")} to ${folder}`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
