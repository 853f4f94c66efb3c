// Events kept for an async iterator until it asks for them.

export interface EventQueueOptions {
  /** Kept while no iterator was ever taken: a host that only listens to the emitter keeps nothing beyond this. */
  limitWithoutReader?: number;
  /** Kept for a reader that falls behind; the oldest go first beyond it. */
  limit?: number;
  /** The reader stopped early (`break` or `return` out of `for await`). */
  onReturn?: () => void;
  /** Events were let go of (`dropped` of them so far); told once per kind. */
  onDropped?: (why: "no reader" | "reader behind", dropped: number) => void;
}

export class EventQueue<T> implements AsyncIterable<T> {
  private readonly items: T[] = [];
  private waiting: ((result: IteratorResult<T>) => void) | null = null;
  private failWaiting: ((error: Error) => void) | null = null;
  private closed = false;
  private failure: Error | null = null;
  private readerTaken = false;
  private readonly told = new Set<string>();
  private droppedCount = 0;

  constructor(private readonly options: EventQueueOptions = {}) {}

  /** Events kept for the reader now. */
  get buffered(): number {
    return this.items.length;
  }

  push(item: T): void {
    if (this.closed) return;
    if (this.waiting) {
      const resolve = this.waiting;
      this.waiting = this.failWaiting = null;
      resolve({ value: item, done: false });
      return;
    }
    this.items.push(item);
    const limit = this.readerTaken ? this.options.limit ?? 100_000 : this.options.limitWithoutReader ?? 1_000;
    if (this.items.length > limit) {
      this.items.shift();
      this.dropped(this.readerTaken ? "reader behind" : "no reader");
    }
  }

  /** No more items; a `failure` is thrown once the kept items are taken. */
  close(failure: Error | null = null): void {
    if (this.closed) return;
    this.closed = true;
    this.failure = failure;
    if (!this.waiting) return;
    const resolve = this.waiting;
    const reject = this.failWaiting!;
    this.waiting = this.failWaiting = null;
    if (failure) reject(failure);
    else resolve({ value: undefined, done: true });
  }

  [Symbol.asyncIterator](): AsyncIterator<T> {
    this.readerTaken = true;
    return {
      next: () => {
        if (this.items.length > 0) return Promise.resolve({ value: this.items.shift()!, done: false });
        if (this.closed) {
          const failure = this.failure;
          this.failure = null;
          return failure ? Promise.reject(failure) : Promise.resolve({ value: undefined, done: true });
        }
        return new Promise((resolve, reject) => {
          this.waiting = resolve;
          this.failWaiting = reject;
        });
      },
      // `break` or `return` inside `for await`: nobody reads any more.
      return: () => {
        this.items.length = 0;
        this.close();
        this.options.onReturn?.();
        return Promise.resolve({ value: undefined, done: true });
      },
    };
  }

  private dropped(why: "no reader" | "reader behind"): void {
    ++this.droppedCount;
    if (this.told.has(why)) return;
    this.told.add(why);
    this.options.onDropped?.(why, this.droppedCount);
  }
}
