// What every host builds from the observer's events, once.

import type { ObserverEvent, Rect } from "./observer_lines.js";

export interface Turn {
  speaker: string;
  text: string;
}

/**
 * The meeting's turns from its CAPTION events. A caption grows while it is
 * spoken: one that begins with the latest text of its speaker replaces that
 * turn; any other starts a new turn.
 */
export class Transcript {
  readonly turns: Turn[] = [];
  // After a restart: the turns the new helper may report again, from the latest back.
  private replayable = 0;

  /**
   * The helper restarted (the stream's "restart" event): it reports again
   * the captions still on screen, which are matched to the turns they were
   * (the last 50) until one that is none of them comes.
   */
  restarted(): void {
    this.replayable = Math.min(this.turns.length, 50);
  }

  /** "new", "replaced", or "same" when nothing changed. */
  add(caption: { speaker: string; text: string }): "new" | "replaced" | "same" {
    if (this.replayable > 0) {
      const replayed = this.replay(caption);
      if (replayed) return replayed;
      this.replayable = 0;
    }
    for (let i = this.turns.length - 1; i >= 0; --i) {
      const turn = this.turns[i];
      if (turn.speaker !== caption.speaker) continue;
      if (turn.text === caption.text) return "same";
      if (caption.text.startsWith(turn.text)) {
        turn.text = caption.text;
        return "replaced";
      }
      break;
    }
    this.turns.push({ speaker: caption.speaker, text: caption.text });
    return "new";
  }

  private replay(caption: { speaker: string; text: string }): "replaced" | "same" | null {
    for (let i = this.turns.length - 1; i >= this.turns.length - this.replayable; --i) {
      const turn = this.turns[i];
      if (turn.speaker !== caption.speaker) continue;
      if (turn.text.startsWith(caption.text)) return "same";
      if (caption.text.startsWith(turn.text)) {
        turn.text = caption.text;
        return "replaced";
      }
    }
    return null;
  }

  toString(): string {
    return this.turns.map((t) => `${t.speaker}: ${t.text}`).join("\n");
  }
}

export type Change =
  | { type: "speaker"; name: string }
  | { type: "mute"; state: boolean | null }
  | ({ type: "rect" } & Rect);

/**
 * The speaker, the mute state and the window frame come every pass; this
 * passes on only their changes.
 */
export class Changes {
  private speaker: string | null = null;
  private mute: boolean | null | undefined = undefined;
  private rect: string | null = null;

  /** The change this event makes, or null. */
  of(event: ObserverEvent): Change | null {
    switch (event.type) {
      case "sample":
        if (event.name === this.speaker) return null;
        this.speaker = event.name;
        return { type: "speaker", name: event.name };
      case "mute":
        if (event.state === this.mute) return null;
        this.mute = event.state;
        return { type: "mute", state: event.state };
      case "rect": {
        const key = `${event.x},${event.y},${event.width},${event.height}`;
        if (key === this.rect) return null;
        this.rect = key;
        return { type: "rect", x: event.x, y: event.y, width: event.width, height: event.height };
      }
      default:
        return null;
    }
  }
}
