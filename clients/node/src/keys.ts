/** The names a "key" event carries besides the trigger's own. */
export const KeyName = {
  LeftMeta: "left_meta",
  RightMeta: "right_meta",
  LeftCtrl: "left_ctrl",
  RightCtrl: "right_ctrl",
  LeftAlt: "left_alt",
  RightAlt: "right_alt",
  LeftShift: "left_shift",
  RightShift: "right_shift",
  Fn: "fn",
  Escape: "escape",
  /** Return and keypad Enter alike. */
  Enter: "enter",
  /** Every other key, taken together. */
  Other: "other",
} as const;
export type KeyName = (typeof KeyName)[keyof typeof KeyName];

/** The paste chords a paste_chord may name (else the helper chooses per application). */
export type PasteChord = "ctrl+v" | "ctrl+shift+v" | "shift+insert";

/** The keys a trigger may be (W3C KeyboardEvent code names), as the helper knows them. */
export const triggerKeys = [
  "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16",
  "F17", "F18", "F19", "F20", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8",
  "Digit9", "Digit0", "Backquote", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash",
  "IntlBackslash", "Semicolon", "Quote", "Comma", "Period", "Slash", "IntlRo", "IntlYen", "Insert", "Home",
  "End", "PageUp", "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ContextMenu", "Numpad0",
  "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9",
  "NumpadDecimal", "NumpadAdd", "NumpadSubtract", "NumpadMultiply", "NumpadDivide", "NumpadEqual",
  "NumpadComma",
] as const;
export type TriggerKey = (typeof triggerKeys)[number];

export function isTriggerKey(key: string): key is TriggerKey {
  return (triggerKeys as readonly string[]).includes(key);
}
