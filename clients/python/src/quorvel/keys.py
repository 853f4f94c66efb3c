"""The names a "key" event carries besides the trigger's own, and the paste chords."""

from enum import Enum


class KeyName(str, Enum):
    LEFT_META = "left_meta"
    RIGHT_META = "right_meta"
    LEFT_CTRL = "left_ctrl"
    RIGHT_CTRL = "right_ctrl"
    LEFT_ALT = "left_alt"
    RIGHT_ALT = "right_alt"
    LEFT_SHIFT = "left_shift"
    RIGHT_SHIFT = "right_shift"
    FN = "fn"
    ESCAPE = "escape"
    ENTER = "enter"  # Return and keypad Enter alike
    OTHER = "other"  # every other key, taken together


PASTE_CHORDS = ("ctrl+v", "ctrl+shift+v", "shift+insert")
