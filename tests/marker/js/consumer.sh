#!/usr/bin/env bash
# A consumer of the packed pathwick-marker tarball: a scratch project installs
# it from its path with npm, offline and with an empty cache (so that no
# registry is asked), imports it by its package name in Node and places a
# marker, runs the README's JavaScript example as it stands, and type-checks
# consumer.ts against it with Debian's tsc, and three_consumer.ts against it
# and three's own types with the TypeScript and @types/three that
# package-lock.json beside this file pins (npm ci --prefix tests/marker/js).
# The README's three.js page and the package README's are type-checked the
# same way. Also checks the tarball's size and files, and that the package depends on
# nothing.
# Usage: consumer.sh TARBALL
set -euo pipefail
Tarball=$(realpath "$1")
Here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
Readme=$Here/../../../README.md
Fail() {
    echo "consumer: $*" >&2
    exit 1
}
[ -f "$Tarball" ] || Fail "$Tarball is missing: build it first (cmake --preset web && cmake --build --preset web)"
Size=$(stat -c %s "$Tarball")
# The two modules gzipped (about 35 KB with the steady layout) and the
# three.js add-on (about 9 KB with its overlay and its label placement).
[ "$Size" -lt 57344 ] || Fail "$Tarball is $Size bytes, not under 56 KB"
# What npm publishes is what a user needs, and nothing else.
Files=$(tar -tzf "$Tarball" | sort | tr '\n' ' ')
[ "$Files" = "package/LICENSE package/README.md package/draw.js package/index.d.ts package/index.js package/package.json package/three.d.ts package/three.js " ] ||
    Fail "the tarball holds $Files"
command -v tsc >/dev/null || Fail "tsc is missing (Debian package node-typescript)"
Pinned=$Here/node_modules
for Needed in typescript three @types/three; do
    [ -d "$Pinned/$Needed" ] || Fail "$Pinned/$Needed is missing: npm ci --prefix tests/marker/js"
done

Scratch=$(mktemp -d)
trap 'rm -rf "$Scratch"' EXIT
cd "$Scratch"
printf '{ "name": "consumer", "version": "0.0.0", "private": true, "type": "module" }\n' >package.json
# A registry nobody answers on: should npm ask one after all, it fails here.
npm install --offline --no-audit --no-fund --ignore-scripts --cache "$Scratch/.npm" \
    --registry http://127.0.0.1:9/ "$Tarball" >npm.log 2>&1 || { cat npm.log >&2; Fail "npm install failed"; }

cp "$Here/consumer.mjs" "$Here/consumer.ts" .
node consumer.mjs

# The README's example: the first js block under "### From JavaScript".
awk '/^### From JavaScript/ { found = 1 } inside && /^```$/ { exit } inside { print } found && /^```js$/ { inside = 1 }' \
    "$Readme" >example.mjs
[ -s example.mjs ] || Fail "README.md has no js block under ### From JavaScript"
Printed=$(node example.mjs) || Fail "the README's example failed"
[ "$(cut -d' ' -f1 <<<"$Printed" | tr '\n' ' ')" = "on-screen off-screen behind " ] ||
    Fail "the README's example printed: $Printed"
echo "consumer: the README's example prints $(tr '\n' ';' <<<"$Printed")"

tsc --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 consumer.ts ||
    Fail "consumer.ts does not type-check against the package"
echo "consumer: consumer.ts type-checks (tsc $(tsc --version | cut -d' ' -f2)); the tarball is $Size bytes"

# three and its types as the app has them, beside the installed package.
mkdir -p node_modules/@types
ln -s "$Pinned/three" node_modules/three
for Types in "$Pinned"/@types/*; do ln -s "$Types" node_modules/@types/; done
cp "$Here/three_consumer.ts" .
"$Pinned/.bin/tsc" --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 \
    --lib es2022,dom three_consumer.ts || Fail "three_consumer.ts does not type-check against the package and three"
echo "consumer: three_consumer.ts type-checks against @types/three (tsc $("$Pinned/.bin/tsc" --version | cut -d' ' -f2))"

# The README's three.js page (the first js block under "### With three.js")
# as a strict TypeScript app has it.
awk '/^### With three.js/ { found = 1 } inside && /^```$/ { exit } inside { print } found && /^```js$/ { inside = 1 }' \
    "$Readme" >readme_page.ts
[ -s readme_page.ts ] || Fail "README.md has no js block under ### With three.js"
"$Pinned/.bin/tsc" --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 \
    --lib es2022,dom readme_page.ts || Fail "the README's three.js page does not type-check with --strict"
# And the package's own README's page, which npm shows.
awk '/^With three.js, / { found = 1 } inside && /^```$/ { exit } inside { print } found && /^```js$/ { inside = 1 }' \
    "$Here/../../../marker/js/README.md" >package_readme_page.ts
[ -s package_readme_page.ts ] || Fail "marker/js/README.md has no js block after \"With three.js, \""
"$Pinned/.bin/tsc" --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 \
    --lib es2022,dom package_readme_page.ts || Fail "the package README's page does not type-check with --strict"
echo "consumer: the README's and the package README's three.js pages type-check with --strict"
