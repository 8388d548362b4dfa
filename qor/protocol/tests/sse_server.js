// Event streams for the server-sent-events client's tests. Listens on a free
// loopback port, prints "listening <port>", and serves:
//   /standard  comments, CR LF and CR line ends, multi-line data, ids, retry,
//              a comment-only block and an event split across writes
//   /many?n=N  N events of about 600 bytes each, written in large batches
//   /large     one event of 2 MiB
//   /plain     a body without chunked coding, ended by the close, with a
//              blank line split between two writes
//   /missing   status 404 with one event
const http = require('http');

const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const headers = { 'Content-Type': 'text/event-stream', 'X-Seen-Content-Type': req.headers['content-type'] || '' };
  if (url.pathname === '/standard') {
    res.writeHead(200, headers);
    res.write(': a comment first\n\n');
    res.write('event: update\r\ndata: line one\r\ndata: line two\r\nid: 7\r\nretry: 1000\r\n\r\n');
    res.write('data: cr ends\r\rdata:no space\n\n');
    res.write(': keep-alive\n\n');
    res.write('data: spl');
    setTimeout(() => { res.write('it\n'); setTimeout(() => res.end('\n'), 20); }, 20);
  } else if (url.pathname === '/many') {
    res.writeHead(200, headers);
    const n = Number(url.searchParams.get('n'));
    const filler = 'x'.repeat(580);
    let batch = '';
    for (let i = 1; i <= n; ++i) {
      batch += `id: ${i}\ndata: ${filler}\n\n`;
      if (batch.length > 1 << 20) { res.write(batch); batch = ''; }
    }
    res.end(batch);
  } else if (url.pathname === '/large') {
    res.writeHead(200, headers);
    res.end('data: ' + 'y'.repeat(2 << 20) + '\n\n');
  } else if (url.pathname === '/plain') {
    res.useChunkedEncodingByDefault = false;
    res.writeHead(200, { ...headers, Connection: 'close' });
    res.write('data: a\n');
    setTimeout(() => res.end('\ndata: b\n\n'), 20);
  } else {
    res.writeHead(404, headers);
    res.end('data: not found\n\n');
  }
});
server.listen(0, process.argv[2] || '127.0.0.1', () => console.log('listening ' + server.address().port));
