#!/usr/bin/env bash
# The README's "What the targets install" names, for every list in tools/install-deps.sh, the
# same packages as the list, and no list the script does not have: the two drift otherwise.
#   readme_packages.sh SOURCE_DIR
set -u
src=$1
failures=0
failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The script's lists: the NAME=(...) at its top, each on one line or more, up to the first other
# statement.
lists=$(awk 'on { print; if (/\)$/) on = 0; next }
  /^[a-z_]+=\(/ { seen = on = 1; print; if (/\)$/) on = 0; next }
  seen && !/^(#.*)?$/ { exit }' "$src/tools/install-deps.sh")
names=$(sed -n 's/^\([a-z_]*\)=(.*/\1/p' <<<"$lists")
[ -n "$names" ] || failed "no lists found in tools/install-deps.sh"
eval "$lists"

# The README's bullets in that section, one line each: "- `NAME`, for ...: a, b, c."
bullets=$(awk '/^## What the targets install/ { on = 1; next } on && /^## / { on = 0 }
  on && /^- `/ { if (line != "") print line; line = $0; next }
  on && /^  [^ ]/ && line != "" { sub(/^ +/, " "); line = line $0; next }
  on && line != "" { print line; line = "" }
  END { if (line != "") print line }' "$src/README.md")
[ -n "$bullets" ] || failed "README.md has no bullets under '## What the targets install'"

sorted() { tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' '; }
for name in $names; do
  line=$(grep -m1 "^- \`$name\`" <<<"$bullets")
  eval "want=\"\${$name[*]}\""
  if [ -z "$line" ]; then
    failed "README.md lists no \`$name\` packages; tools/install-deps.sh has: $want"
    continue
  fi
  have=$(sed 's/^[^:]*: //; s/\.$//; s/,/ /g' <<<"$line" | sorted)
  want=$(sorted <<<"$want")
  [ "$have" = "$want" ] || failed "README.md's \`$name\` list: $have; tools/install-deps.sh: $want"
done
while read -r name; do
  grep -qx "$name" <<<"$names" || failed "README.md lists \`$name\`, which tools/install-deps.sh has not"
done < <(sed -n 's/^- `\([a-z_]*\)`.*/\1/p' <<<"$bullets")

[ "$failures" -eq 0 ] || exit 1
echo "README.md and tools/install-deps.sh name the same packages: $(echo $names)"
