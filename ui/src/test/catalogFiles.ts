import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";

export type CatalogFile = "fkko_ordavin" | "fkko_operator";

const texts = new Map<CatalogFile, string>();

/** The decompressed text of a catalog file that ships in resources/. */
export function catalogText(file: CatalogFile): string {
  let text = texts.get(file);
  if (text === undefined) {
    const here = dirname(fileURLToPath(import.meta.url));
    const path = resolve(here, "../../../resources", `${file}.json.gz`);
    text = gunzipSync(readFileSync(path)).toString("utf8");
    texts.set(file, text);
  }
  return text;
}

/** The file's records exactly as written, for comparing with what the model holds. */
export function catalogRecords(file: CatalogFile): Record<string, unknown>[] {
  return JSON.parse(catalogText(file)) as Record<string, unknown>[];
}
