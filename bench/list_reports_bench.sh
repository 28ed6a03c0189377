#!/usr/bin/env bash
# The list reports at scale: `nr4 demo` with 1,000 payers and 10,000, 100,000
# and 300,000 recipients (RECIPIENTS="..." to choose), then `nr4 print recon`,
# `print recipients` and `print status` of every payer into a PDF, with the
# peak memory and the wall time of each (`/usr/bin/time -v`), best and median of
# ROUNDS (5). With BASELINE=path/to/another/nr4 (an earlier build) the two
# programs run alternated on the same data: both figures, the min and median
# ratio of their times, and whether the PDFs' text is the same (`pdftotext`,
# the time of day of the run left out).
set -euo pipefail
cd "$(dirname "$0")/.."
nr4=$(realpath "${NR4:-build/src/app/nr4}")
baseline=${BASELINE:+$(realpath "$BASELINE")}
payers=${PAYERS:-1000}
sizes=${RECIPIENTS:-"10000 100000 300000"}
rounds=${ROUNDS:-5}
lookup=$(pwd)/build/lookup
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run BIN REPORT OUT.pdf: prints "seconds kilobytes"
run() {
  local args=(print "$2" --payers all --pdf "$3")
  [ "$2" = status ] && args=(print status --pdf "$3")
  /usr/bin/time -v -o "$work/time" "$1" "${args[@]}" > /dev/null 2> "$work/err" || { cat "$work/err" >&2; exit 2; }
  local wall kb
  wall=$(grep "Elapsed (wall clock)" "$work/time" | awk '{print $NF}' | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
  kb=$(grep "Maximum resident set size" "$work/time" | awk '{print $NF}')
  echo "$wall $kb"
}
# stats VALUES...: "min median"
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f %.2f\n", v[1], m }'; }
text() { pdftotext "$1" - | grep -v '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]$'; }

for n in $sizes; do
  dir="$work/d$n"
  export NR4_SETTINGS_DIR="$work/settings$n"
  mkdir -p "$NR4_SETTINGS_DIR"
  "$nr4" demo "$dir" --payers "$payers" --recipients "$n" > /dev/null
  cp -f "$lookup/English.TPS" "$lookup/French.TPS" "$dir/"
  cd "$dir"
  for report in recon recipients status; do
    ours_t=() ours_m=() base_t=() base_m=() ratio=()
    for ((i = 0; i < rounds; i++)); do
      # Each side first in turn.
      for side in 0 1; do
        if [ -n "$baseline" ] && [ $(( (i + side) % 2 )) -eq 1 ]; then
          read -r t m < <(run "$baseline" "$report" "$work/base.pdf")
          base_t+=("$t") base_m+=("$m")
        elif [ $side -eq 0 ] || [ -n "$baseline" ]; then
          read -r t m < <(run "$nr4" "$report" "$work/ours.pdf")
          ours_t+=("$t") ours_m+=("$m")
        fi
      done
      [ -n "$baseline" ] && ratio+=("$(echo "${ours_t[-1]} / ${base_t[-1]}" | bc -l)")
    done
    pages=$(pdfinfo "$work/ours.pdf" | awk '/^Pages:/ {print $2}')
    read -r tmin tmed < <(stats "${ours_t[@]}")
    mmax=$(printf '%s\n' "${ours_m[@]}" | sort -n | tail -n 1)
    printf '%7d recipients  print %-10s %5d pages  %6.2f s (median %.2f)  peak %3d MB' \
      "$n" "$report" "$pages" "$tmin" "$tmed" $((mmax / 1024))
    if [ -n "$baseline" ]; then
      read -r bmin bmed < <(stats "${base_t[@]}")
      bmax=$(printf '%s\n' "${base_m[@]}" | sort -n | tail -n 1)
      read -r rmin rmed < <(stats "${ratio[@]}")
      same=different
      cmp -s <(text "$work/ours.pdf") <(text "$work/base.pdf") && same=same
      printf '   baseline %6.2f s (median %.2f) peak %3d MB   time ratio min %s median %s   text %s' \
        "$bmin" "$bmed" $((bmax / 1024)) "$rmin" "$rmed" "$same"
    fi
    printf '\n'
  done
  cd - > /dev/null
  rm -rf "$dir"
done
