<?xml version="1.0" encoding="UTF-8"?>
<!-- Shows a sitemap or a sitemap index as a table when a browser opens it: name this file with
     lintrove-crawl's stylesheet option and publish it beside the sitemap (same site, as
     browsers only apply a stylesheet of the document's own origin). -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:s="http://www.sitemaps.org/schemas/sitemap/0.9"
    xmlns:xhtml="http://www.w3.org/1999/xhtml"
    xmlns:image="http://www.google.com/schemas/sitemap-image/1.1"
    exclude-result-prefixes="s xhtml image">

  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta charset="UTF-8"/>
        <title>
          <xsl:choose>
            <xsl:when test="s:sitemapindex">Sitemap index</xsl:when>
            <xsl:otherwise>Sitemap</xsl:otherwise>
          </xsl:choose>
        </title>
        <style>
          body { font-family: sans-serif; margin: 2em; color: #222; }
          table { border-collapse: collapse; width: 100%; }
          th, td { text-align: left; padding: 4px 8px; border-bottom: 1px solid #ddd; vertical-align: top; }
          th { background: #f3f3f3; }
          td.n { text-align: right; white-space: nowrap; }
          ul { margin: 0; padding-left: 1.2em; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="s:urlset | s:sitemapindex"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="s:sitemapindex">
    <h1>Sitemap index</h1>
    <p><xsl:value-of select="count(s:sitemap)"/> sitemaps</p>
    <table>
      <tr><th>#</th><th>Sitemap</th><th>Last modified</th></tr>
      <xsl:for-each select="s:sitemap">
        <tr>
          <td class="n"><xsl:value-of select="position()"/></td>
          <td><a href="{s:loc}"><xsl:value-of select="s:loc"/></a></td>
          <td><xsl:value-of select="s:lastmod"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="s:urlset">
    <h1>Sitemap</h1>
    <p><xsl:value-of select="count(s:url)"/> URLs</p>
    <table>
      <tr><th>#</th><th>URL</th><th>Last modified</th><th>Priority</th><th>Alternates</th><th>Images</th></tr>
      <xsl:for-each select="s:url">
        <tr>
          <td class="n"><xsl:value-of select="position()"/></td>
          <td><a href="{s:loc}"><xsl:value-of select="s:loc"/></a></td>
          <td><xsl:value-of select="s:lastmod"/></td>
          <td class="n"><xsl:value-of select="s:priority"/></td>
          <td>
            <xsl:if test="xhtml:link">
              <ul>
                <xsl:for-each select="xhtml:link">
                  <li><xsl:value-of select="@hreflang"/>: <a href="{@href}"><xsl:value-of select="@href"/></a></li>
                </xsl:for-each>
              </ul>
            </xsl:if>
          </td>
          <td>
            <xsl:if test="image:image">
              <ul>
                <xsl:for-each select="image:image">
                  <li><a href="{image:loc}"><xsl:value-of select="image:loc"/></a></li>
                </xsl:for-each>
              </ul>
            </xsl:if>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

</xsl:stylesheet>
