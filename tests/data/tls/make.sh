#!/bin/sh
# Makes the test certificate authority and the loopback server's certificate it signs (valid for
# 100 years, for 127.0.0.1, ::1 and localhost). Run it here; the files are committed.
set -e
days=36500
openssl req -x509 -newkey rsa:2048 -nodes -days $days -sha256 -subj "/CN=Lintrove Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
  -keyout ca-key.pem -out ca.pem
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server-key.pem -out server.csr
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
  "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost" > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days $days -sha256 \
  -extfile server.ext -out server.pem
rm -f server.csr server.ext ca.srl
