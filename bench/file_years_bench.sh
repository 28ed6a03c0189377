#!/usr/bin/env bash
# The electronic return of two tax years at scale: `nr4 demo` with 1,000
# payers and 100,000 recipients for 2016 and for 2026 (own codes, Canadian
# numbers, the login-account transmitter section), then `nr4 file` in each,
# the two years alternating over $PAIRS pairs (5), twice: the same payers in
# both years (those 2016 files: the demonstration's payers of next year are
# of 2026 itself, 2026 having no next), then `--payers all`. Prints min and
# median of each year's time and of the pairs' ratios 2026 / 2016 (goal: at
# most 1.1), then the time of `nr4 validate` on each year's XML when the
# tax authority's schemas are beside the project (../shared/cra-schemas, or
# $SCHEMAS). The 2026 package was not obtained: its XML is validated against
# 1.26 with the slips' <CIN> taken out, the rest of it being of that edition.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
nr4=$root/${NR4:-build/src/app/nr4}
payers=${PAYERS:-1000}
recipients=${RECIPIENTS:-100000}
pairs=${PAIRS:-5}
schemas=${SCHEMAS:-$root/../shared/cra-schemas}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/settings"
export NR4_SETTINGS_DIR="$work/settings"

for year in 2016 2026; do
  "$nr4" demo "$work/$year" --year "$year" --payers "$payers" --recipients "$recipients" > /dev/null
  cp -f build/lookup/English.TPS build/lookup/French.TPS "$work/$year/"
done

# Every payer but the demonstration's payers of next year (one in 25).
same=$(seq 1 "$payers" | awk '$1 % 25 != 0 { printf "%sP%05d", (n++ ? "," : ""), $1 }')
declare -A took xml
run_year() {
  local year=$1 start end
  cd "$work/$year"
  start=$(date +%s.%N)
  "$nr4" file --year "$year" --data-dir "$work/$year" --submission 1 $selection --random 48213907 --ignore-errors \
    > "$work/xmlpath" 2> "$work/problems"
  end=$(date +%s.%N)
  took[$year]=$(echo "$end - $start" | bc)
  xml[$year]=$(cat "$work/xmlpath")
  cd "$root"
}
for selection in "--identifiers $same" "--payers all"; do
# One run of each first, not counted: the files come into the page cache.
run_year 2016
run_year 2026
: > "$work/times"
for pair in $(seq 1 "$pairs"); do
  if [ $((pair % 2)) -eq 1 ]; then run_year 2016; run_year 2026; else run_year 2026; run_year 2016; fi
  echo "${took[2016]} ${took[2026]}" >> "$work/times"
done
echo "${selection%% *}$([ "${selection%% *}" = --identifiers ] && echo " (the same payers)" || echo " all"):"
for year in 2016 2026; do
  echo "  $year: $(grep -c "<NR4Slip>" "${xml[$year]}" || true) slips, XML $(stat -c %s "${xml[$year]}") bytes"
done
awk -v pairs="$pairs" '
  function sorted(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
  function med(a, n) { sorted(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  function least(a, n) { sorted(a, n); return a[1] }
  { a[NR] = $1; b[NR] = $2; r[NR] = $2 / $1 }
  END {
    n = NR
    m = med(r, n)
    printf "  nr4 file, %d pairs alternated: 2016 min %.3f med %.3f s   2026 min %.3f med %.3f s   ratio 2026/2016 min %.3f med %.3f (goal at most 1.1): %s\n",
      pairs, least(a, n), med(a, n), least(b, n), med(b, n), least(r, n), m, m <= 1.1 ? "met" : "NOT MET"
  }
' "$work/times"
done

if [ -d "$schemas" ]; then
  sed '/^ *<CIN>\r\?$/,/^ *<\/CIN>\r\?$/d' "${xml[2026]}" > "$work/2026-without-cin.xml"
  for check in "2016 ${xml[2016]}" "2025 $work/2026-without-cin.xml"; do
    set -- $check
    best=999999
    for round in 1 2 3; do
      start=$(date +%s.%N)
      /usr/bin/time -f "%M" -o "$work/mem" "$nr4" validate "$2" --year "$1" --schemas "$schemas" > "$work/verdict" || true
      end=$(date +%s.%N)
      t=$(echo "$end - $start" | bc)
      best=$(echo "if ($t < $best) $t else $best" | bc)
    done
    label=$([ "$1" = 2016 ] && echo "2016 XML against 2016-11" || echo "2026 XML without <CIN> against 1.26")
    echo "nr4 validate, $label: ${best} s (best of 3), peak memory $(( $(tail -n 1 "$work/mem") / 1024 )) MB: $(head -n 1 "$work/verdict")"
  done
fi
