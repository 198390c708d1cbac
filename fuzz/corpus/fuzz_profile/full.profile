# every key once
battery.percent = 45
battery.flag = 0x9
ac.line = 1
memory.total = 64M
memory.free = 30M
store.total = 128M
store.free = 100M
card[\Storage Card].total = 2G
card[\Storage Card].free = 1500M
card[\SD].present = 0
backlight.BrightNess = 10
backlight.@ = 3
