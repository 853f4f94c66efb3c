// The observer's tab-separated lines as typed events. Never throws: a line of
// a kind this client does not know comes through as "unknown".

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type ObserverEvent =
  | { type: "caption"; speaker: string; text: string }
  /**
   * Not a line: the client's marker that the helper crashed and another
   * starts after `delayMs`; what follows comes from the new one, which
   * reports again the captions still on screen (see Transcript.restarted).
   */
  | { type: "restart"; code: number | null; signal: string | null; delayMs: number }
  | { type: "sample"; name: string }
  /** true: muted, false: live, null: unknown. */
  | { type: "mute"; state: boolean | null }
  | ({ type: "rect" } & Rect)
  | { type: "info"; tag: string; detail?: string }
  | { type: "err"; tag: string; detail: string }
  | { type: "gone" }
  /** `list`: one browser window showing a document; frame null when unreadable. */
  | { type: "window"; document: string; frame: Rect | null; title: string }
  /** `dump`: one element, in pre-order. */
  | {
      type: "node";
      depth: number;
      role: string;
      subrole: string;
      classes: string[];
      id: string;
      text: string;
      url?: string;
    }
  /** `mic`: one process capturing from a microphone (pid 0: only the device level is known). */
  | { type: "mic"; pid: number; bundleId: string; path: string; name: string }
  /** `mic`: the end of one poll. */
  /** The end of one `mic` poll (its END line); not the helper's own end (the emitter's "end"). */
  | { type: "mic_end" }
  | { type: "unknown"; kind: string; fields: string[] };

/** "left,top,width,height" as integers, or null. */
export function parseRect(text: string): Rect | null {
  const parts = text.split(",");
  if (parts.length !== 4 || !parts.every((p) => /^-?\d+$/.test(p))) return null;
  const [x, y, width, height] = parts.map(Number);
  return { x, y, width, height };
}

function unknown(fields: string[]): ObserverEvent {
  return { type: "unknown", kind: fields[0] ?? "", fields: fields.slice(1) };
}

/** One line without its line feed. */
export function parseObserverLine(line: string): ObserverEvent {
  const fields = line.replace(/\r$/, "").split("\t");
  const [kind, ...rest] = fields;
  switch (kind) {
    case "CAPTION":
      return rest.length >= 2 ? { type: "caption", speaker: rest[0], text: rest[1] } : unknown(fields);
    case "SAMPLE":
      return rest.length >= 1 ? { type: "sample", name: rest[0] } : unknown(fields);
    case "MUTE":
      if (rest[0] === "1") return { type: "mute", state: true };
      if (rest[0] === "0") return { type: "mute", state: false };
      if (rest[0] === "?") return { type: "mute", state: null };
      return unknown(fields);
    case "RECT": {
      const rect = rest.length >= 1 ? parseRect(rest[0]) : null;
      return rect ? { type: "rect", ...rect } : unknown(fields);
    }
    case "INFO":
      if (rest.length === 0) return unknown(fields);
      return rest.length >= 2 ? { type: "info", tag: rest[0], detail: rest[1] } : { type: "info", tag: rest[0] };
    case "ERR":
      return rest.length >= 1 ? { type: "err", tag: rest[0], detail: rest[1] ?? "" } : unknown(fields);
    case "GONE":
      return { type: "gone" };
    case "WINDOW":
      if (rest.length < 3) return unknown(fields);
      return { type: "window", document: rest[0], frame: parseRect(rest[1]), title: rest[2] };
    case "NODE": {
      if (rest.length < 6 || !/^\d+$/.test(rest[0])) return unknown(fields);
      const node: ObserverEvent = {
        type: "node",
        depth: Number(rest[0]),
        role: rest[1],
        subrole: rest[2],
        classes: rest[3].split(" ").filter((c) => c !== ""),
        id: rest[4],
        text: rest[5],
      };
      if (rest.length >= 7 && rest[6].startsWith("url=")) node.url = rest[6].slice(4);
      return node;
    }
    case "MIC":
      if (rest.length < 4 || !/^\d+$/.test(rest[0])) return unknown(fields);
      return { type: "mic", pid: Number(rest[0]), bundleId: rest[1], path: rest[2], name: rest[3] };
    case "END":
      return { type: "mic_end" };
    default:
      return unknown(fields);
  }
}
