# A Pocket PC on battery, half charged, with a storage card.
battery.percent = 45
battery.flag = 0
ac.line = 0

memory.total = 64M
memory.free = 30M
store.total = 0x8000000
store.free = 100M

card[\Storage Card].total = 2G
card[\Storage Card].free = 1500M
card[\SD Card].present = 0

backlight.BrightNess = 10
backlight.ACBrightNess = 18
backlight.MAXBrightness = 20
