# The Windows program: a thin layer over Win32 wiring the core to windows.
set(PENDLIK_WIN_SOURCES
)
