backlight = absent
card[\a].total = 1K
card[\A\].free = 0x10
CARD[\b].PRESENT = 1
