#!/usr/bin/env bash
# The electronic return at scale: `nr4 demo` with 1,000 payers and 100,000
# recipients, then `nr4 file` for all payers, timed beside its floor measured in
# the same run: build/bench/file_run_floor, a small C program that reads the
# same rows with one query per file and writes the same return's XML (the same
# slips and summaries, elements and bytes but for the order of the returns and
# the transmitter section), synced and renamed into place as nr4 does. The two
# sides alternate over $PAIRS pairs (5); prints min and median of each time
# and of the pairs' ratios, both sides' bytes and slips, and the peak memory
# of each. When the tax
# authority's schemas are beside the project (../shared/cra-schemas, or
# $SCHEMAS), the time and peak memory of `nr4 validate` on the same XML follow.
set -euo pipefail
cd "$(dirname "$0")/.."
nr4=${NR4:-build/src/app/nr4}
floor_program=$(pwd)/${FLOOR:-build/bench/file_run_floor}
payers=${PAYERS:-1000}
recipients=${RECIPIENTS:-100000}
schemas=${SCHEMAS:-$(pwd)/../shared/cra-schemas}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/settings"
export NR4_SETTINGS_DIR="$work/settings"

"$nr4" demo "$work/run" --payers "$payers" --recipients "$recipients"
cp -f build/lookup/English.TPS build/lookup/French.TPS "$work/run/"
cd "$work/run"

pairs=${PAIRS:-5}
: > "$work/times"
peak=0
run_ours() {
  local start end kb
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/mem" "$OLDPWD/$nr4" file --submission 1 --payers all --random 48213907 --ignore-errors \
    > "$work/xmlpath" 2> "$work/problems"
  end=$(date +%s.%N)
  ours=$(echo "$end - $start" | bc)
  xml=$(cat "$work/xmlpath")
  bytes=$(stat -c %s "$xml")
  kb=$(tail -n 1 "$work/mem")
  [ "$kb" -gt "$peak" ] && peak=$kb
  return 0
}
floor_peak=0
run_floor() {
  local start end kb
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/floor-mem" "$floor_program" NR4P160.TPS NR4C160.TPS 2016 "$work/floor.xml" \
    > "$work/floor-said"
  end=$(date +%s.%N)
  floor=$(echo "$end - $start" | bc)
  kb=$(tail -n 1 "$work/floor-mem")
  [ "$kb" -gt "$floor_peak" ] && floor_peak=$kb
  return 0
}
# One run of each first, not counted: the files come into the page cache.
# Then the two sides alternate.
run_ours
run_floor
for pair in $(seq 1 "$pairs"); do
  if [ $((pair % 2)) -eq 1 ]; then run_ours; run_floor; else run_floor; run_ours; fi
  echo "$ours $floor" >> "$work/times"
done
slips=$(grep -c "<NR4Slip>" "$xml" || true)
echo "$payers payers, $recipients recipients, $slips slips, XML $bytes bytes, $pairs pairs, order alternated"
echo "floor: $(cat "$work/floor-said") written"
awk '
  function med(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { o[NR] = $1; f[NR] = $2; r[NR] = $1 / $2 }
  END {
    n = NR
    m = med(r, n)
    printf "nr4 file: min %.3f med %.3f s   floor (one query per file, the same XML): min %.3f med %.3f s   ratio min %.2f med %.2f (goal at most 1.5): %s\n",
      min(o, n), med(o, n), min(f, n), med(f, n), min(r, n), m, m <= 1.5 ? "met" : "NOT MET"
  }
  function min(a, n,   i, v) { v = a[1]; for (i = 2; i <= n; i++) if (a[i] < v) v = a[i]; return v }
' "$work/times"
echo "peak memory of nr4 file: $((peak / 1024)) MB (goal at most 32 MB), of the floor: $((floor_peak / 1024)) MB"

if [ -d "$schemas" ]; then
  best_check=999999
  for round in 1 2 3; do
    start=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$work/mem" "$OLDPWD/$nr4" validate "$xml" --schemas "$schemas" > "$work/verdict"
    end=$(date +%s.%N)
    check=$(echo "$end - $start" | bc)
    best_check=$(echo "if ($check < $best_check) $check else $best_check" | bc)
  done
  echo "nr4 validate of that XML: ${best_check} s beside nr4 file $(sort -n "$work/times" | head -n 1 | cut -d" " -f1) s (its fastest), peak memory $(( $(tail -n 1 "$work/mem") / 1024 )) MB"
  cat "$work/verdict"
fi
