battery.percent = 300
memory.total = 18446744073709551615T
nothing
