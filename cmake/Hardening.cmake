# The hardening Debian builds its packages with: fortified libc calls, a stack protector, and a
# Global Offset Table made read-only after start-up (relro with bindnow). Optimised builds only
# (fortification needs the optimiser), and not under the sanitizers or libFuzzer, which bring
# their own checks.
option(GARBWISE_HARDENING "Build optimised programs with Debian's hardening flags" ON)
if(GARBWISE_HARDENING AND NOT GARBWISE_SANITIZE AND NOT GARBWISE_FUZZ)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      -fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
