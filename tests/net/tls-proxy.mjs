// A TLS terminator in front of the reference server, as a deployment puts
// one: TLS_KEY and TLS_CERT name PEM files, TARGET is the server's HOST:PORT.
// Prints "listening HOST:PORT" once it accepts connections.
import { readFileSync } from 'node:fs';
import net from 'node:net';
import tls from 'node:tls';

const [host, port] = process.env.TARGET.split(':');
const server = tls.createServer({ key: readFileSync(process.env.TLS_KEY), cert: readFileSync(process.env.TLS_CERT) }, (client) => {
  const upstream = net.connect(Number(port), host);
  client.pipe(upstream);
  upstream.pipe(client);
  client.on('error', () => upstream.destroy());
  upstream.on('error', () => client.destroy());
  client.on('close', () => upstream.destroy());
  upstream.on('close', () => client.destroy());
});
// A client that refuses the certificate is no fault of the proxy.
server.on('tlsClientError', () => {});
server.listen(0, '127.0.0.1', () => console.log(`listening 127.0.0.1:${server.address().port}`));
process.on('SIGTERM', () => process.exit(0));
