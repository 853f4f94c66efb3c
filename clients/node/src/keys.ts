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
