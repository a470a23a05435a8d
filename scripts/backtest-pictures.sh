#!/usr/bin/env bash
# Draws the backtest's two pictures into docs/ from real daily prices that
# Debian's packages ship: Google 2004-2008 (python-matplotlib-data, stored
# there as a numpy array, written out here as CSV) for one stock, and that
# beside Microsoft 2000-2001 (r-cran-timeseries) and 2003 (matplotlib) for
# many. Run ./scripts/setup.sh --tests first.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
samples=/usr/share/matplotlib/mpl-data/sample_data

/usr/bin/python3 - "$samples/goog.npz" "$work/google.csv" <<'PY'
import sys
import numpy
days = numpy.load(sys.argv[1])["price_data"]
with open(sys.argv[2], "w") as out:
    out.write("Date,Open,High,Low,Close,Volume,Adj Close\n")
    for day in days:
        out.write(f"{day['date']},{day['open']},{day['high']},{day['low']},{day['close']},{day['volume']},"
                  f"{day['adj_close']}\n")
PY
cp "$samples/msft.csv" "$work/microsoft-2003.csv"
cp /usr/lib/R/site-library/timeSeries/extdata/msft.csv "$work/microsoft-2000.csv"

cd "$work"
forecast=$OLDPWD/build/app/yotsubane-forecast
"$forecast" --backtest --chart "$OLDPWD/docs/backtest-google.svg" google.csv >/dev/null
"$forecast" --backtest --chart "$OLDPWD/docs/backtest-stocks.svg" google.csv microsoft-2000.csv microsoft-2003.csv \
    >/dev/null
echo "wrote docs/backtest-google.svg and docs/backtest-stocks.svg"
