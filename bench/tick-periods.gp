# Tick periods of the runner seen on the screen by bench/run, per nominal interval, as the
# deviation from the interval; the bare window's 10 ms SetTimer beside them. Reads build/bench.
set terminal pngcairo size 900,520 font ",10"
set output "bench/tick-periods.png"
set title "Runner tick periods seen on the screen (Wine, Xvfb)"
set xlabel "nominal interval (ms)"
set ylabel "seen period - nominal (ms)"
set xrange [215:-5]
set yrange [-20:20]
set grid ytics
set key top left
set samples 1000
plot "build/bench/ticks.dat" using ($1 + 3 * (rand(0) - 0.5)):($2 - $1) \
         with points pt 7 ps 0.3 lc rgb "#8080c0" title "Pendlik.exe, each step", \
     "build/bench/summary.dat" using 1:($2 - $1):($3 - $1):($4 - $1) \
         with yerrorbars pt 5 ps 0.8 lc rgb "#000080" title "median, p1 .. p99", \
     "build/bench/bare.dat" using (2 + 3 * (rand(0) - 0.5)):($2 - $1) \
         with points pt 7 ps 0.3 lc rgb "#d07000" title "bare window, 10 ms SetTimer"
