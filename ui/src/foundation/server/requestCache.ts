/** Lifetime of a stored server read, in milliseconds. */
export const DEFAULT_LIFETIME_MS = 12000;

type Entry =
  | { kind: "stored"; value: unknown; expiresAt: number }
  | { kind: "loading"; load: Promise<unknown>; expiresAt: 0 };

/**
 * In-memory cache of server reads by text key. Concurrent requesters of one key share one load
 * in flight; a failed load leaves nothing behind, so the next request goes to the server again.
 */
export class RequestCache {
  private readonly entries = new Map<string, Entry>();

  constructor(private readonly now: () => number = Date.now) {}

  read<T>(key: string, loader: () => Promise<T>, lifetimeMs = DEFAULT_LIFETIME_MS): Promise<T> {
    const entry = this.entries.get(key);
    if (entry?.kind === "stored" && entry.expiresAt > this.now()) {
      return Promise.resolve(entry.value as T);
    }
    if (entry?.kind === "loading") return entry.load as Promise<T>;

    let started: Promise<T>;
    try {
      started = Promise.resolve(loader());
    } catch (failure) {
      started = Promise.reject(failure);
    }
    // A drop does not cancel this load: when it ends it stores or removes under its key
    // whatever the key holds by then.
    const load = started.then(
      (value) => {
        this.entries.set(key, { kind: "stored", value, expiresAt: this.now() + lifetimeMs });
        return value;
      },
      (failure: unknown) => {
        this.entries.delete(key);
        throw failure;
      },
    );
    this.entries.set(key, { kind: "loading", load, expiresAt: 0 });
    return load;
  }

  /** Drops every entry whose key starts with the prefix; no prefix or an empty one drops all. */
  invalidate(prefix?: string): void {
    if (!prefix) {
      this.entries.clear();
      return;
    }
    for (const key of [...this.entries.keys()]) {
      if (key.startsWith(prefix)) this.entries.delete(key);
    }
  }

  has(key: string): boolean {
    return this.entries.has(key);
  }
}

/** The one cache of the program run. */
export const requestCache = new RequestCache();

export function cachedRead<T>(
  key: string,
  loader: () => Promise<T>,
  lifetimeMs = DEFAULT_LIFETIME_MS,
): Promise<T> {
  return requestCache.read(key, loader, lifetimeMs);
}

export function invalidateCache(prefix?: string): void {
  requestCache.invalidate(prefix);
}

export function clearRequestCache(): void {
  requestCache.invalidate();
}
