#!/usr/bin/env bash
# Makes a throw-away certificate authority and a server certificate for
# 127.0.0.1/localhost in DIR. Does nothing when they are already there, so
# every test may call it; a lock keeps parallel callers from mixing two CAs.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi

dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

exec 9>"$dir/.lock"
flock 9

if [ -s "$dir/ca.pem" ] && [ -s "$dir/ca.key" ] && [ -s "$dir/server.pem" ] && [ -s "$dir/server.key" ]; then
  exit 0
fi

work=$(mktemp -d "$dir/.make-certs.XXXXXX")
trap 'rm -rf "$work"' EXIT
umask 077

days=3650

if [ -s "$dir/ca.pem" ] && [ -s "$dir/ca.key" ]; then
  # Keep an existing CA: tests may already trust it.
  cp "$dir/ca.pem" "$dir/ca.key" "$work/"
else
  cat >"$work/ca.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
x509_extensions = v3_ca
[dn]
CN = Tamvo Test CA
O = Tamvo Test
[v3_ca]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
EOF
  openssl req -x509 -new -newkey rsa:2048 -nodes -sha256 -days "$days" \
    -config "$work/ca.cnf" -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
fi

cat >"$work/server.cnf" <<'EOF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = localhost
O = Tamvo Test
[v3_server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer
EOF
openssl req -new -newkey rsa:2048 -nodes -sha256 -config "$work/server.cnf" \
  -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
openssl x509 -req -sha256 -days "$days" -in "$work/server.csr" \
  -CA "$work/ca.pem" -CAkey "$work/ca.key" -set_serial "0x$(openssl rand -hex 16)" \
  -extfile "$work/server.cnf" -extensions v3_server -out "$work/server.pem" 2>/dev/null

openssl verify -CAfile "$work/ca.pem" -purpose sslserver "$work/server.pem" >/dev/null

chmod 600 "$work/ca.key" "$work/server.key"
chmod 644 "$work/ca.pem" "$work/server.pem"
# ca.pem goes last: its presence tells the next caller the set is complete.
mv -f "$work/server.key" "$dir/server.key"
mv -f "$work/server.pem" "$dir/server.pem"
mv -f "$work/ca.key" "$dir/ca.key"
mv -f "$work/ca.pem" "$dir/ca.pem"
