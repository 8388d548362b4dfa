// A WebSocket server for the WebSocket client's tests (npm "ws"). Listens on
// a free loopback port and prints "listening <port>". Arguments: [cert key]
// for TLS. On each connection it first sends, as text, the JSON of the
// upgrade request's raw header lines; then it echoes every message with its
// type, except these texts:
//   "close"  closes with code 1000
//   "ping"   pings the client and answers "pong <data>" once the pong came
//   "burst <n> <size>"  sends n binary messages of size bytes
//   "pings"  answers "pings <n>", the number of pings the client sent
const fs = require('fs');
const { WebSocketServer } = require('ws');

const [cert, key] = process.argv.slice(2);
const server = cert
  ? require('https').createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) })
  : require('http').createServer();
const wss = new WebSocketServer({ server, maxPayload: 64 << 20 });
wss.on('connection', (ws, req) => {
  ws.send(JSON.stringify(req.rawHeaders));
  let pings = 0;
  ws.on('ping', () => { pings += 1; });
  ws.on('message', (data, isBinary) => {
    const text = isBinary ? '' : data.toString();
    if (text === 'close') return ws.close(1000);
    if (text === 'ping') {
      ws.once('pong', (payload) => ws.send('pong ' + payload.toString()));
      return ws.ping('p1');
    }
    if (text === 'pings') return ws.send('pings ' + pings);
    if (text.startsWith('burst ')) {
      const [, n, size] = text.split(' ').map(Number);
      const payload = Buffer.alloc(size, 7);
      for (let i = 0; i < n; ++i) ws.send(payload, { binary: true });
      return;
    }
    ws.send(data, { binary: isBinary });
  });
});
server.listen(0, '127.0.0.1', () => console.log('listening ' + server.address().port));
