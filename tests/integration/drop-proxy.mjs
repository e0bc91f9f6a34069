// A TCP relay in front of the reference server that cuts every connection it
// carries when it gets SIGUSR1, as a lost network would; connections made
// after that are relayed as before. Prints "listening PORT" first.
//
//   node drop-proxy.mjs TARGET_PORT
import net from 'node:net';

const target = Number(process.argv[2]);
const pairs = new Set();

const relay = net.createServer((client) => {
  const upstream = net.connect(target, '127.0.0.1');
  const pair = [client, upstream];
  pairs.add(pair);
  const end = () => {
    pairs.delete(pair);
    client.destroy();
    upstream.destroy();
  };
  for (const s of pair) {
    s.on('error', end);
    s.on('close', end);
  }
  client.pipe(upstream);
  upstream.pipe(client);
});

process.on('SIGUSR1', () => {
  const n = pairs.size;
  for (const [client, upstream] of [...pairs]) {
    client.destroy();
    upstream.destroy();
  }
  console.log(`dropped ${n}`);
});

relay.listen(0, '127.0.0.1', () => console.log(`listening ${relay.address().port}`));
