#!/usr/bin/env bash
# Makes a test certificate authority and a server certificate for 127.0.0.1 and localhost
# signed by it.
# Usage: make_test_ca.sh DIR NAME   (writes DIR/NAME-ca.pem, DIR/NAME-server.pem, DIR/NAME-server.key)
set -euo pipefail
dir=$1 name=$2
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name-ca.key" \
  -out "$name-ca.pem" -days 2 -subj "/CN=Veltrano $name test CA" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$name-server.key" \
  -out "$name-server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$name-ext.cnf"
openssl x509 -req -in "$name-server.csr" -CA "$name-ca.pem" -CAkey "$name-ca.key" -CAcreateserial \
  -out "$name-server.pem" -days 2 -extfile "$name-ext.cnf" 2>/dev/null
