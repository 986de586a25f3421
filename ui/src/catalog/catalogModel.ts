import { ApiError } from "../foundation/server/apiError";
import { invokeCommand } from "../foundation/server/invokeCommand";
import { fetchAllWasteTypes } from "../foundation/server/serverFacade";
import { applyHidingRule, sortCatalog } from "./catalogOrder";
import { prepareCatalogSearch, prepareRegistrableSearch } from "./catalogSearch";
import {
  isHazardClass,
  numberRecords,
  shareRepeatedTexts,
  toRegistrable,
  type FkkoEntry,
  type RegistrableEntry,
  type RegistrableItem,
  type WasteType,
} from "./fkkoEntry";

export const EMPTY_CATALOG_TEXT = "Локальный справочник ФККО пуст";
export const CATALOG_UNAVAILABLE_TEXT = "Не удалось загрузить справочник ФККО";
export const FALLBACK_TIMEOUT_MS = 30000;

export interface HeldCatalog {
  full: FkkoEntry[];
  registrable: RegistrableEntry[];
}

/** From the catalog file's text to the sorted full and registrable lists. */
export function buildCatalog(source: unknown): HeldCatalog {
  const records: unknown = typeof source === "string" ? JSON.parse(source) : source;
  if (!Array.isArray(records) || records.length === 0) throw new Error(EMPTY_CATALOG_TEXT);
  const full = sortCatalog(numberRecords(records));
  // Drawn from the sorted full list, whose every part stands in catalog order too.
  const registrable = applyHidingRule(
    full.filter((entry) => isHazardClass(entry.hazard_class)).map(toRegistrable),
  );
  return { full, registrable };
}

/** The server's waste types that an operator may register, in catalog order. */
export function registrableWasteTypes(list: readonly WasteType[]): WasteType[] {
  const allowed = list.filter(
    (entry) => entry.registration_allowed === true || isHazardClass(entry.hazard_class),
  );
  return sortCatalog(applyHidingRule(allowed));
}

function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expiry = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error("timeout")), ms);
  });
  return Promise.race([work, expiry]).finally(() => clearTimeout(timer));
}

/** Only a refusal the user can act on (a bad request, a missing list) keeps its own words. */
function fallbackFailure(failure: unknown): unknown {
  if (failure instanceof ApiError) {
    const { status } = failure;
    if (status !== 401 && status !== 403 && status < 500) return failure;
  }
  return new Error(CATALOG_UNAVAILABLE_TEXT);
}

export interface CatalogSources {
  /** The catalog file's text, from the host. */
  readFile: () => Promise<unknown>;
  /** The server's complete waste-type list. */
  fetchWasteTypes: () => Promise<WasteType[]>;
  fallbackTimeoutMs: number;
}

const HOST_SOURCES: CatalogSources = {
  readFile: () => invokeCommand("load_fkko_catalog"),
  fetchWasteTypes: fetchAllWasteTypes,
  fallbackTimeoutMs: FALLBACK_TIMEOUT_MS,
};

/** Marks of the catalog's hand-off in the page's performance timeline, for the benchmarks. */
export const CATALOG_MARKS = {
  requested: "ordavin:catalog-requested",
  received: "ordavin:catalog-received",
  parsed: "ordavin:catalog-parsed",
  held: "ordavin:catalog-held",
  sharing: "ordavin:catalog-sharing",
  indexing: "ordavin:catalog-indexing",
  searchable: "ordavin:catalog-searchable",
} as const;

/** Where each registrable entry's record stands in the full list, found by the record's number. */
export function positionsInFull({ full, registrable }: HeldCatalog): Int32Array {
  const positionOf = new Int32Array(full.length + 1);
  for (let position = 0; position < full.length; position += 1) {
    positionOf[full[position].id] = position;
  }
  return Int32Array.from(registrable, (entry) => positionOf[entry.id]);
}

/**
 * Builds the held lists' search indexes: the full list's, then the registrable list's drawn from
 * it, since every registrable entry is a copy of a full entry with the same name and codes.
 */
export function prepareSearch(catalog: HeldCatalog): void {
  prepareCatalogSearch(catalog.full);
  prepareRegistrableSearch(catalog.registrable, {
    list: catalog.full,
    positions: positionsInFull(catalog),
  });
}

/**
 * Once the lists are handed over, in a task of their own and well before anyone can type a
 * query: makes the full list's repeated texts one string each, then builds the search indexes.
 * The lists serve at once, and a search that comes first builds the index it needs itself.
 */
function settleSoon(catalog: HeldCatalog): void {
  setTimeout(() => {
    performance.mark(CATALOG_MARKS.sharing);
    shareRepeatedTexts(catalog.full);
    performance.mark(CATALOG_MARKS.indexing);
    prepareSearch(catalog);
    performance.mark(CATALOG_MARKS.searchable);
  }, 0);
}

/** The FKKO catalog held for the whole run of the program. */
export class CatalogModel {
  private held: HeldCatalog | null = null;
  private preload: Promise<void> | null = null;

  constructor(private readonly sources: CatalogSources = HOST_SOURCES) {}

  async loadCatalog(): Promise<FkkoEntry[]> {
    return (await this.loadHeld()).full;
  }

  private async loadHeld(): Promise<HeldCatalog> {
    if (this.held) return this.held;
    performance.mark(CATALOG_MARKS.requested);
    const text = await this.sources.readFile();
    performance.mark(CATALOG_MARKS.received);
    const records: unknown = typeof text === "string" ? JSON.parse(text) : text;
    performance.mark(CATALOG_MARKS.parsed);
    const catalog = buildCatalog(records);
    this.held = catalog;
    performance.mark(CATALOG_MARKS.held);
    settleSoon(catalog);
    return catalog;
  }

  preloadCatalog(): Promise<void> {
    if (this.held) return Promise.resolve();
    if (!this.preload) {
      this.preload = this.loadCatalog().then(
        () => {
          this.preload = null;
        },
        () => {
          this.preload = null;
        },
      );
    }
    return this.preload;
  }

  async loadRegistrableCatalog(): Promise<{ items: RegistrableItem[] }> {
    if (this.held) return { items: this.held.registrable };
    try {
      return { items: (await this.loadHeld()).registrable };
    } catch {
      // The local file's failure is never shown: the server's list stands in for it.
    }
    let list: WasteType[];
    try {
      list = await withTimeout(this.sources.fetchWasteTypes(), this.sources.fallbackTimeoutMs);
    } catch (failure) {
      throw fallbackFailure(failure);
    }
    if (list.length === 0) throw new Error(CATALOG_UNAVAILABLE_TEXT);
    return { items: registrableWasteTypes(list) };
  }
}

/** The one catalog of the program run. */
export const catalogModel = new CatalogModel();

export const loadCatalog = (): Promise<FkkoEntry[]> => catalogModel.loadCatalog();
export const preloadCatalog = (): Promise<void> => catalogModel.preloadCatalog();
export const loadRegistrableCatalog = (): Promise<{ items: RegistrableItem[] }> =>
  catalogModel.loadRegistrableCatalog();
