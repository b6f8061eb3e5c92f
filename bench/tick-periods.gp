# Tick periods of the runner seen on the screen by bench/run, per nominal interval, as the
# deviation from the interval, for both front ends; their bare windows' 10 ms timers beside
# them. Reads build/bench.
set terminal pngcairo size 900,520 font ",10"
set output "bench/tick-periods.png"
set title "Runner tick periods seen on the screen (Xvfb)"
set xlabel "nominal interval (ms)"
set ylabel "seen period - nominal (ms)"
set xrange [215:-10]
set yrange [-20:20]
set grid ytics
set key top left
set samples 1000
plot "build/bench/win32-ticks.dat" using ($1 - 1.5 + 2 * (rand(0) - 0.5)):($2 - $1) \
         with points pt 7 ps 0.3 lc rgb "#8080c0" title "Pendlik.exe (Wine), each step", \
     "build/bench/win32-summary.dat" using ($1 - 1.5):($2 - $1):($3 - $1):($4 - $1) \
         with yerrorbars pt 5 ps 0.8 lc rgb "#000080" title "Pendlik.exe, median, p1 .. p99", \
     "build/bench/qt-ticks.dat" using ($1 + 1.5 + 2 * (rand(0) - 0.5)):($2 - $1) \
         with points pt 7 ps 0.3 lc rgb "#80c080" title "pendlik (Qt), each step", \
     "build/bench/qt-summary.dat" using ($1 + 1.5):($2 - $1):($3 - $1):($4 - $1) \
         with yerrorbars pt 5 ps 0.8 lc rgb "#006000" title "pendlik, median, p1 .. p99", \
     "build/bench/win32-bare.dat" using (0 + 2 * (rand(0) - 0.5)):($2 - $1) \
         with points pt 7 ps 0.3 lc rgb "#d07000" title "bare Win32 window, 10 ms", \
     "build/bench/qt-bare.dat" using (-5 + 2 * (rand(0) - 0.5)):($2 - $1) \
         with points pt 7 ps 0.3 lc rgb "#c03030" title "bare Qt window, 10 ms"
