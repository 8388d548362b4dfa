// A WebSocket server for the WebSocket client's tests (npm "ws"). Listens on
// a free loopback port and prints "listening <port>". Arguments: [cert key]
// for TLS. On each connection it first sends, as text, the JSON of the
// upgrade request's raw header lines; then it echoes every message with its
// type, except these texts:
//   "close"  closes with code 1000
//   "ping"   pings the client and answers "pong <data>" once the pong came
//   "burst <n> <size>"  sends n binary messages of size bytes
//   "frames <n> <size>" the same as ready-made frames in one socket write,
//            so that the server costs the client's benchmark little
//   "pings"  answers "pings <n>", the number of pings the client sent
//   "invalid" sends a text frame that is not UTF-8, then reads nothing
//            more and keeps the connection open
const fs = require('fs');
const { WebSocketServer } = require('ws');

// n unmasked binary frames of size bytes each, made once per shape.
const framesMade = new Map();
function Frames(n, size) {
  const key = n + ' ' + size;
  if (!framesMade.has(key)) {
    let header;
    if (size < 126) {
      header = Buffer.from([0x82, size]);
    } else if (size < 65536) {
      header = Buffer.from([0x82, 126, size >> 8, size & 255]);
    } else {
      header = Buffer.alloc(10);
      header[0] = 0x82;
      header[1] = 127;
      header.writeBigUInt64BE(BigInt(size), 2);
    }
    const frame = Buffer.concat([header, Buffer.alloc(size, 7)]);
    framesMade.set(key, Buffer.concat(Array(n).fill(frame)));
  }
  return framesMade.get(key);
}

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
    if (text === 'invalid') {
      ws._socket.write(Buffer.from([0x81, 0x02, 0xff, 0xfe]));
      return ws._socket.pause(); // the client's close frame stays unread
    }
    if (text.startsWith('frames ')) {
      const [, n, size] = text.split(' ').map(Number);
      return ws._socket.write(Frames(n, size));
    }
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
